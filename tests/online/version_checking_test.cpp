// Update check through the program's own settings: every kind of service reply, the request it
// sends, the connection-failure message with the internet probe, and a window that keeps
// answering while nothing answers the check.
#include <gtest/gtest.h>

#include <cstdlib>

#include "online/service_addresses.h"
#include "online/version_checking.h"
#include "processor/zelvo_nam_audio_processor.h"
#include "tests/online/loopback_http_service.h"
#include "tests/support/message_loop.h"
#include "tests/support/scoped_environment_variable.h"
#include "tests/processor/isolated_settings_folder.h"

namespace {

using vantrel::test::LoopbackHttpService;
using Length = LoopbackHttpService::Reply::Length;
using Result = VersionChecking::VersionResult;

// The expected messages name the default service address, even though every test points the
// service elsewhere through the settings.
const juce::String defaultService = ServiceAddresses::defaultServiceAddress;
// Expected when the service fails but a probe site answers. Replies that are empty, over-long, too
// deeply nested or not JSON end here too.
const juce::String internetOk =
    "Couldn't connect to " + defaultService +
    "...\n\nYour internet connection seems to be OK, but our webserver didn't respond... This is most likely a "
    "temporary problem, so try again in a few minutes, but if it persists, please contact us for support!";
// Expected when the service fails and no probe site answers.
const juce::String internetDown =
    "Couldn't connect to " + defaultService +
    "...\n\nNo internet sites seem to be accessible from your computer.. Before trying again, please check that "
    "your network is working correctly, and make sure that any firewall/security software installed on your "
    "machine isn't blocking your web connection.";
// Expected when a reply parses but gives no usable version.
const juce::String corrupted = "Unexpected or corrupted reply from " + defaultService +
                               "...\n\nPlease try again in a few minutes, and contact us for support if this "
                               "message appears again.";

// Members are built in order: the settings folder, TMPDIR inside it, the framework, then the two
// loopback services. Destruction runs in the reverse order.
struct VersionCheckingTest : ::testing::Test {
    vantrel::test::IsolatedSettingsFolder settingsFolder;
    // The processors that read the settings register in a shared file of the test's own.
    vantrel::test::ScopedEnvironmentVariable temporaryFolder {"TMPDIR",
                                                              settingsFolder.root.getFullPathName().toStdString()};
    juce::ScopedJuceInitialiser_GUI juce;
    LoopbackHttpService service;
    LoopbackHttpService probeSite;

    // By default every test has the service at this fixture's loopback service and a single probe
    // site that answers.
    VersionCheckingTest() { useSettings(service.address(), {probeSite.address()}); }
    // Clears the service and probe overrides so that no test's addresses carry into the next test.
    ~VersionCheckingTest() override { ServiceAddresses::setOverrides({}, {}); }

    // The way the program takes them: written to the settings file and read by the processor.
    void useSettings(const juce::String& serviceUrl, const juce::StringArray& probeSites)
    {
        // DynamicObject is reference-counted, and the var built from it below takes ownership.
        auto* settings = new juce::DynamicObject();
        settings->setProperty("ServiceURL", serviceUrl);
        // All probe sites go into one setting, one address per line.
        settings->setProperty("InternetProbeURLs", probeSites.joinIntoString("\n"));
        const auto file = settingsFolder.settingsFile();
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithText(juce::JSON::toString(juce::var(settings))));
        // Building a processor reads the settings file. Even though the processor is destroyed at
        // once, the addresses stay in effect for VersionChecking objects created afterwards, which
        // is what the tests rely on.
        ZelvoNAMAudioProcessor processor;
    }

    // Runs one check to completion on the message loop. If the check times out, the result carries
    // the message "(no result)" with both flags false.
    static Result check(VersionChecking& checking, int timeoutMs = 20000)
    {
        std::optional<Result> result;
        checking.checkForLatestVersion([&](Result r) { result = r; });
        // isChecking must be true right after the start and false once the callback has run.
        EXPECT_TRUE(checking.isChecking());
        EXPECT_TRUE(vantrel::test::runMessageLoopUntil([&] { return result.has_value(); }, timeoutMs));
        EXPECT_FALSE(checking.isChecking());
        return result.value_or(Result {"(no result)", {}, false, false});
    }

    // A new VersionChecking for each reply, so no state carries over between cases.
    Result replyWith(const LoopbackHttpService::Reply& reply)
    {
        service.setReply(reply);
        VersionChecking checking;
        return check(checking);
    }
};

void expectResult(const Result& actual, const Result& expected)
{
    EXPECT_EQ(actual.message, expected.message);
    EXPECT_EQ(actual.downloadUrl, expected.downloadUrl);
    EXPECT_EQ(actual.isLatest, expected.isLatest);
    EXPECT_EQ(actual.success, expected.success);
}

TEST_F(VersionCheckingTest, ReadsEveryKindOfReply)
{
    const juce::String download = "https://downloads.example.com/vantrel-1.2.0.tar.xz";
    // Valid JSON of over 40000 characters. It comes back as internetOk rather than corrupted, so
    // its length alone keeps it from being parsed.
    const juce::String overlong =
        "{\"version\": \"1.2.0\", \"padding\": \"" + juce::String::repeatedString("x", 40000) + "\"}";
    // Well formed, but deeper than any document the program reads: a reply must not be able to
    // exhaust the stack of the recursive parser on a thread with less room.
    const juce::String nestedTooDeeply = R"({"version": "1.2.0", "extra": )" + juce::String::repeatedString("[", 300) +
                                         juce::String::repeatedString("]", 300) + "}";
    struct Case {
        const char* name;
        juce::String reply;
        Length length;
        Result expected;
    };
    // isLatest true wins over any version and drops the download address. A message from the
    // service is passed on, with success only when a version accompanies it. A parsed reply
    // without a non-empty version is corrupted. Replies that cannot be used at all are treated as
    // no answer and lead to the probe.
    const Case cases[] = {
        {"latest, even with a version",
         R"({"isLatest": true, "version": "1.2.0", "downloadUrl": ")" + download + "\"}",
         Length::exact,
         {"You've got the lastest version.", {}, true, true}},
        {"new version with download",
         R"({"isLatest": false, "version": "1.2.0", "downloadUrl": ")" + download + "\"}",
         Length::exact,
         {"New version available 1.2.0", download, false, true}},
        {"service message wins",
         R"({"message": "1.2.0 is out", "version": "1.2.0"})",
         Length::none,
         {"1.2.0 is out", {}, false, true}},
        {"service message without version",
         R"({"message": "Down for maintenance"})",
         Length::exact,
         {"Down for maintenance", {}, false, false}},
        {"empty object", "{}", Length::exact, {corrupted, {}, false, false}},
        {"empty version", R"({"isLatest": false, "version": ""})", Length::exact, {corrupted, {}, false, false}},
        {"array", "[1, 2]", Length::exact, {corrupted, {}, false, false}},
        {"empty reply", "", Length::exact, {internetOk, {}, false, false}},
        {"HTML page", "<html><body>Service Unavailable</body></html>", Length::none, {internetOk, {}, false, false}},
        {"over-long, announced", overlong, Length::exact, {internetOk, {}, false, false}},
        {"over-long, until closed", overlong, Length::none, {internetOk, {}, false, false}},
        {"nested too deeply", nestedTooDeeply, Length::exact, {internetOk, {}, false, false}},
    };
    // Each case gets a fresh check object.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectResult(replyWith({c.reply, c.length}), c.expected);
    }
}

TEST_F(VersionCheckingTest, OffersOnlyWebAddressesForDownload)
{
    // Addresses with other schemes are dropped from downloadUrl, but the new version is still
    // offered.
    const char* const refused[] = {"file:///etc/passwd", "javascript:alert(1)"};
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        const auto reply = R"({"version": "1.2.0", "downloadUrl": ")" + juce::String(address) + "\"}";
        expectResult(replyWith({reply}), {"New version available 1.2.0", {}, false, true});
    }
    // The scheme is accepted in upper case, and the query string passes through unchanged.
    const auto reply = R"({"version": "1.2.0", "downloadUrl": "HTTP://example.com/get?v=1.2.0&os=linux"})";
    EXPECT_EQ(replyWith({reply}).downloadUrl, "HTTP://example.com/get?v=1.2.0&os=linux");
}

TEST_F(VersionCheckingTest, PostsTheProductVersionAndPlatformOnceAndCallsBackOnce)
{
    service.setReply({R"({"isLatest": true})"});
    VersionChecking checking;
    int calls = 0;
    // Counting the calls shows that the callback runs exactly once.
    checking.checkForLatestVersion([&](Result) { ++calls; });
    ASSERT_TRUE(vantrel::test::runMessageLoopUntil([&] { return calls > 0; }, 20000));
    // Another 300 ms of messages would reveal a second callback or a second request.
    vantrel::test::runMessageLoopUntil([] { return false; }, 300);

    EXPECT_EQ(calls, 1);
    EXPECT_EQ(service.requestCount(), 1);
    const auto request = service.lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/services/checkversion");
    EXPECT_EQ(request.contentType, "application/x-www-form-urlencoded");
    // The form body carries the product name, its version and the platform.
    EXPECT_EQ(request.body, "product=Vantrel&version=1.0.0&platform=linux");
}

TEST_F(VersionCheckingTest, ANewCheckCanStartFromTheLastOnesCallback)
{
    service.setReply({R"({"isLatest": true})"});
    VersionChecking checking;
    std::optional<Result> second;
    checking.checkForLatestVersion(
        [&](Result) { checking.checkForLatestVersion([&](Result result) { second = result; }); });
    ASSERT_TRUE(vantrel::test::runMessageLoopUntil([&] { return second.has_value(); }, 20000));
    EXPECT_TRUE(second->isLatest);
    EXPECT_EQ(service.requestCount(), 2);
}

TEST_F(VersionCheckingTest, RefusedConnectionTellsWhetherTheInternetAnswers)
{
    // Its request count shows whether probing went on past the sites that refused.
    LoopbackHttpService secondSite;
    struct Case {
        const char* name;
        juce::StringArray probeSites;
        juce::String expected;
    };
    // Probe sites are tried in order until one answers. The last case lists only refusing sites.
    const Case cases[] = {
        {"probe sites answer", {probeSite.address()}, internetOk},
        {"only the last probe site answers",
         {LoopbackHttpService::refusingAddress(), LoopbackHttpService::refusingAddress(), secondSite.address()},
         internetOk},
        {"no probe site answers",
         {LoopbackHttpService::refusingAddress(), LoopbackHttpService::refusingAddress()},
         internetDown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The service address refuses, so every case falls through to the probe.
        useSettings(LoopbackHttpService::refusingAddress(), c.probeSites);
        VersionChecking checking;
        expectResult(check(checking), {c.expected, {}, false, false});
    }
    // Only the middle case lists secondSite, and it was asked exactly once.
    EXPECT_EQ(secondSite.requestCount(), 1);
}

TEST_F(VersionCheckingTest, WindowKeepsAnsweringWhileNeitherServiceNorProbeSitesAnswer)
{
    LoopbackHttpService silentSiteA(LoopbackHttpService::Mode::silent);
    LoopbackHttpService silentSiteB(LoopbackHttpService::Mode::silent);
    // The service refuses, and both probe sites accept the connection but never answer, so each
    // probe lasts until its own timeout.
    useSettings(LoopbackHttpService::refusingAddress(), {silentSiteA.address(), silentSiteB.address()});

    // A 20 ms timer on the message thread records the longest gap between its ticks. A blocked
    // message thread shows up as a long gap.
    struct TickCounter : juce::Timer {
        juce::uint32 last = juce::Time::getMillisecondCounter();
        juce::uint32 longestGap = 0;
        void timerCallback() override
        {
            const auto now = juce::Time::getMillisecondCounter();
            // Unsigned subtraction keeps the gap correct across a wrap of the counter.
            longestGap = std::max(longestGap, now - last);
            last = now;
        }
    } ticks;
    ticks.startTimer(20);

    const auto start = juce::Time::getMillisecondCounter();
    VersionChecking checking;
    // 30 s is allowed because both silent probe sites are waited out one after the other.
    const auto result = check(checking, 30000);
    const auto elapsed = juce::Time::getMillisecondCounter() - start;

    expectResult(result, {internetDown, {}, false, false});
    EXPECT_GE(elapsed, 3000u) << "both silent probe sites were waited for";
    EXPECT_LT(ticks.longestGap, 1500u) << "the message thread was blocked (one probe site alone takes 2 s)";
}

}  // namespace
