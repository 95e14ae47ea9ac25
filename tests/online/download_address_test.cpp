// Download addresses: which ones are kept, and that opening one hands it to the desktop's opener
// as a single argument, with no shell in between.
#include <gtest/gtest.h>

#include <cstdlib>

#include "online/download_address.h"
#include "tests/support/message_loop.h"
#include "tests/support/scoped_environment_variable.h"
#include "tests/support/temporary_folder.h"

namespace {

TEST(DownloadAddress, KeepsOnlyPlainWebAddresses)
{
    struct Case {
        const char* address;
        bool acceptable;
    };
    // Only http and https in any letter case, with a host, are kept. Empty text, other schemes and
    // addresses holding shell characters, quotes, spaces or newlines are rejected.
    const Case cases[] = {
        {"https://downloads.example.com/vantrel-1.2.0.tar.xz", true},
        {"http://example.com/get?v=1.2&os=linux#notes", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"https://example.com/a%20b", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/vantrel", false},
        {"https://", false},
        {"https:///path-without-host", false},
        {"https://example.com/$(touch pwned)", false},
        {"https://example.com/`id`", false},
        {"https://example.com/\"quoted\"", false},
        {"https://example.com/a b", false},
        {"https://example.com/\nline", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadAddress::isAcceptable(juce::String::fromUTF8(c.address)), c.acceptable) << c.address;
}

TEST(DownloadAddress, OpensTheAddressAsOneArgumentWithoutAShell)
{
    // Sets up JUCE's message loop, which the wait below runs.
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder(juce::String(vantrel::test::makeTemporaryFolder("vantrel-opener")));
    const auto opened = folder.getChildFile("opened");
    const auto opener = folder.getChildFile("xdg-open");
    ASSERT_TRUE(opener.replaceWithText("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + opened.getFullPathName() +
                                           ".part\" && mv \"" + opened.getFullPathName() + ".part\" \"" +
                                           opened.getFullPathName() + "\"\n",
                                       false, false, "\n"));
    ASSERT_TRUE(opener.setExecutePermission(true));
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // Putting the folder first on PATH makes this xdg-open the one found. The old PATH returns
    // when the guard goes out of scope.
    const vantrel::test::ScopedEnvironmentVariable openerFirst("PATH",
                                                               folder.getFullPathName().toStdString() + ":" + path);

    // Characters a shell would act on, but which a web address may hold.
    const juce::String address = "https://example.com/get?a=1&b=2;c='x'(y)";
    const bool started = DownloadAddress::openInBrowser(address);
    // Waits for the opener's result file, with a limit of 10000.
    const bool arrived = vantrel::test::runMessageLoopUntil([&] { return opened.existsAsFile(); }, 10000);
    const bool refused = !DownloadAddress::openInBrowser("file:///etc/passwd");

    EXPECT_TRUE(started);
    ASSERT_TRUE(arrived);
    // "1|" plus the unchanged address means one argument, with &, ; and the brackets left unsplit
    // and uninterpreted.
    EXPECT_EQ(opened.loadFileAsString(), "1|" + address);
    EXPECT_TRUE(refused);
    folder.deleteRecursively();
}

}  // namespace
