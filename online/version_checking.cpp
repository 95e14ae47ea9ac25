/*
 * Builds the version-check request from the current service address, sends it through the owned
 * OnlineOperation and turns the reply into a VersionResult. On the operation's thread, a non-empty
 * reply that parses as bounded JSON becomes the result; otherwise the probe sites decide which
 * connection-failure text is stored. The message thread then clears the checking flag and passes
 * pendingResult to the latest callback.
 */
#include "online/version_checking.h"

#include "online/download_address.h"
#include "online/internet_probe.h"
#include "online/service_addresses.h"
#include "system/bounded_json.h"

namespace {

juce::String withDefaultServiceAddress(const juce::String& text)
{
    // Messages name the default address even when a replacement is set; the text is followed by an
    // ellipsis and a blank line.
    return text.replace("XYZ", ServiceAddresses::defaultServiceAddress) + "...\n\n";
}

juce::String corruptedReplyMessage()
{
    return withDefaultServiceAddress("Unexpected or corrupted reply from XYZ") +
           "Please try again in a few minutes, and contact us for support if this message appears again.";
}

juce::String connectionFailureMessage(bool internetReachable)
{
    auto message = withDefaultServiceAddress("Couldn't connect to XYZ");
    if (internetReachable)
        return message + "Your internet connection seems to be OK, but our webserver didn't respond... This is most "
                         "likely a temporary problem, so try again in a few minutes, but if it persists, please "
                         "contact us for support!";
    return message + "No internet sites seem to be accessible from your computer.. Before trying again, please check "
                     "that your network is working correctly, and make sure that any firewall/security software "
                     "installed on your machine isn't blocking your web connection.";
}

VersionChecking::VersionResult parseVersionReply(const juce::var& reply)
{
    VersionChecking::VersionResult result;
    result.message = reply["message"].toString();

    // A true isLatest wins over any version member; a missing one counts as false.
    if (reply.hasProperty("isLatest") && (bool) reply["isLatest"]) {
        if (result.message.isEmpty())
            result.message = "You've got the lastest version.";
        result.isLatest = true;
        result.success = true;
        return result;
    }

    const auto version = reply["version"].toString();
    if (version.isNotEmpty()) {
        if (result.message.isEmpty())
            result.message = "New version available " + version;
        const auto downloadUrl = reply["downloadUrl"].toString();
        // An unacceptable download address is dropped, but the result still counts as successful.
        if (DownloadAddress::isAcceptable(downloadUrl))
            result.downloadUrl = downloadUrl;
        result.success = true;
    } else if (result.message.isEmpty()) {
        result.message = corruptedReplyMessage();
    }
    return result;
}

juce::URL versionCheckRequest()
{
    auto base = ServiceAddresses::serviceAddress();
    // A base ending in "/" or "//" joins the path with exactly one slash.
    while (base.endsWithChar('/'))
        base = base.dropLastCharacters(1);
    return juce::URL(base + "/api/services/checkversion")
        .withParameter("product", JUCE_APPLICATION_NAME_STRING)
        .withParameter("version", JUCE_APPLICATION_VERSION_STRING)
        .withParameter("platform", "linux");
}

}  // namespace

void VersionChecking::checkForLatestVersion(std::function<void(VersionResult)> callback)
{
    resultCallback = std::move(callback);
    // A second call during a check only swaps the callback, since one OnlineOperation runs one
    // request at a time.
    if (checking)
        return;
    checking = true;

    operation.start(
        versionCheckRequest(),
        [this, probeSites = ServiceAddresses::internetProbeSites()](const juce::String& reply) {
            juce::var parsed;
            if (reply.isNotEmpty() && ZelvoSystem::parseBoundedJson(reply, parsed).wasOk()) {
                pendingResult = parseVersionReply(parsed);
                return;
            }
            const bool reachable =
                InternetProbe::isInternetReachable(probeSites, [this] { return operation.stopRequested(); });
            pendingResult = {connectionFailureMessage(reachable), {}, false, false};
        },
        [this] { deliverResult(); });
}

void VersionChecking::deliverResult()
{
    checking = false;
    // A copy, so the callback may start the next check or destroy this object.
    auto callback = resultCallback;
    if (callback)
        callback(pendingResult);
}
