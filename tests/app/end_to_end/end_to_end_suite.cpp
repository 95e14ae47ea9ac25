/*
 * Keeps one TestDesktop alive for a whole suite, held by a file-local pointer from SetUpTestSuite
 * to TearDownTestSuite, in a work folder under the temp directory named after the suite. SetUp
 * checks that desktop before each test and gives the test a home folder named after it.
 * startProgram launches the built program in that home with a fixed environment, and quit ends it
 * with SIGINT. testDesktop, SetUp and startProgram rely on SetUpTestSuite having run first, since
 * they go through the pointer.
 */
#include "end_to_end_suite.h"

#include <signal.h>
#include <sys/wait.h>

#include "test_desktop.h"

namespace vantrel::test {
namespace {

// Per suite rather than per test, so Xvfb and JACK start once for all the suite's tests.
std::unique_ptr<TestDesktop> suiteDesktop;

}  // namespace

void EndToEndSuite::SetUpTestSuite()
{
    const juce::String suite = ::testing::UnitTest::GetInstance()->current_test_suite()->name();
    // If a folder of that name already exists, for example one kept from a failed run,
    // getNonexistentChildFile picks a new name with a number added.
    workFolder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("vantrel-" + suite, "", false);
    workFolder.createDirectory();
    suiteDesktop = std::make_unique<TestDesktop>(workFolder);
}

void EndToEndSuite::TearDownTestSuite()
{
    // The desktop goes before its work folder may be deleted below. failed_test_count counts every
    // test run so far, so a failure in an earlier suite also keeps this folder.
    suiteDesktop = nullptr;
    // Logs and settings stay for a look when something failed.
    if (::testing::UnitTest::GetInstance()->failed_test_count() == 0)
        workFolder.deleteRecursively();
}

TestDesktop& EndToEndSuite::testDesktop()
{
    return *suiteDesktop;
}

void EndToEndSuite::SetUp()
{
    // A fatal failure here stops SetUp, and gtest then skips the test body. The order of the
    // checks means the first message names the earliest piece that was missing.
    ASSERT_TRUE(testDesktop().hasTheMachine())
        << "other end-to-end runs held " << testDesktop().runLockPath() << " too long";
    ASSERT_TRUE(testDesktop().xServerRuns()) << "Xvfb did not start: " << log("xvfb.log");
    ASSERT_TRUE(testDesktop().jackServerRuns()) << "jackd did not start: " << log("jackd.log");
    desktop = &testDesktop().session();
    home = workFolder.getChildFile(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // createDirectory makes the missing parents too, so this one call creates home and its .config
    // chain.
    ASSERT_TRUE(settingsFile().getParentDirectory().createDirectory());
}

std::string EndToEndSuite::log(const char* name)
{
    // Only a path: nothing is created, and two programs given the same name write into the same
    // file.
    return workFolder.getChildFile(name).getFullPathName().toStdString();
}

juce::File EndToEndSuite::settingsFile() const
{
    return home.getChildFile(".config/Zelvo engineering/Vantrel/Vantrel.cfg");
}

std::unique_ptr<ChildProcess> EndToEndSuite::startProgram(bool withDisplay) const
{
    // This list is the child's whole environment, so nothing from the runner's shell leaks in,
    // such as its own DISPLAY, proxies or HOME.
    std::vector<std::string> environment {
        "PATH=/usr/bin:/bin", "HOME=" + home.getFullPathName().toStdString(),
        "XDG_CONFIG_HOME=" + home.getChildFile(".config").getFullPathName().toStdString(),
        "JACK_DEFAULT_SERVER=" + testDesktop().jackServerName(), "JACK_NO_AUDIO_RESERVATION=1",
        // A home without settings has no loopback service address of the tests' own: whatever
        // the program asks the web goes to a loopback port where nothing listens.
        "http_proxy=http://127.0.0.1:9", "https_proxy=http://127.0.0.1:9", "no_proxy=127.0.0.1,localhost"};
    // Headless means no DISPLAY entry at all, not an empty one.
    if (withDisplay)
        environment.push_back("DISPLAY=" + testDesktop().displayName());
    // Every program started in one suite writes the same vantrel.log.
    return std::make_unique<ChildProcess>(VANTREL_EXECUTABLE, std::vector<std::string> {}, environment,
                                          log("vantrel.log"));
}

void EndToEndSuite::quit(ChildProcess& program)
{
    // If the program ignores SIGINT, SIGKILL follows after 20 s. ASSERT returns before *status is
    // read when there is none.
    const auto status = program.stop(SIGINT, std::chrono::seconds(20));
    ASSERT_TRUE(status.has_value()) << "the program did not stop";
    // WIFEXITED is false for an end by a signal, the SIGKILL included, so only a normal exit with
    // code 0 passes.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "exit status " << *status;
}

}  // namespace vantrel::test
