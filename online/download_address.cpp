#include "online/download_address.h"

#include <cstring>

#include "system/detached_process.h"

namespace DownloadAddress {
namespace {

// The unreserved and reserved characters of a web address and "%" for escapes, without "$",
// which a shell would expand even inside double quotes.
constexpr const char* addressCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!&'()*+,;=%";

juce::String afterScheme(const juce::String& address)
{
    for (const char* scheme : {"https://", "http://"})
        if (address.startsWithIgnoreCase(scheme))
            return address.substring((int) std::strlen(scheme));
    return {};
}

}  // namespace

bool isAcceptable(const juce::String& address)
{
    const auto rest = afterScheme(address);
    const auto host = rest.upToFirstOccurrenceOf("/", false, false)
                          .upToFirstOccurrenceOf("?", false, false)
                          .upToFirstOccurrenceOf("#", false, false);
    return host.isNotEmpty() && address.containsOnly(addressCharacters);
}

bool openInBrowser(const juce::String& address)
{
    if (!isAcceptable(address))
        return false;

    return ZelvoSystem::launchDetached("xdg-open", {address});
}

}  // namespace DownloadAddress
