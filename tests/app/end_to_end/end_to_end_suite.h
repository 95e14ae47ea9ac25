#pragma once
// The set-up every end-to-end suite shares: one test desktop (Xvfb and a JACK server) for the whole
// suite, in a work folder of its own that stays for a look when a test failed; a home folder per
// test, with the program's settings folder made; and the built program started in that home.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <juce_core/juce_core.h>

#include "child_process.h"

namespace vantrel::test {

// Declared only: their headers bring the X library's macros, which must come after the framework's
// headers in a test that uses both.
class TestDesktop;
class XSession;

class EndToEndSuite : public ::testing::Test {
protected:
    // The work folder is named after the suite.
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // Fails when the machine or the servers are not there. Suites that add to it call it through
    // ASSERT_NO_FATAL_FAILURE.
    void SetUp() override;

    // Where a program a test starts writes its output: a file in the work folder.
    static std::string log(const char* name);
    juce::File settingsFile() const;
    // The built program with the test's home, on the suite's JACK server and, unless told
    // otherwise, its X server, with its web requests sent to loopback; its output goes to
    // vantrel.log.
    std::unique_ptr<ChildProcess> startProgram(bool withDisplay = true) const;
    // Stops the program as Ctrl+C in its terminal would; it must exit cleanly.
    static void quit(ChildProcess& program);

    // The suite's X and JACK servers; running once SetUp has passed.
    static TestDesktop& testDesktop();

    static inline juce::File workFolder;
    // The suite's desktop session, through which a test looks and clicks as a person would.
    XSession* desktop = nullptr;
    // The test's own home folder in the work folder, named after the test.
    juce::File home;
};

}  // namespace vantrel::test
