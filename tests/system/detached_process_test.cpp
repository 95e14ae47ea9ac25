// Programs started without a shell: arguments arrive verbatim and nothing in them runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/temporary_folder.h"
#include "system/detached_process.h"

namespace {

struct DetachedLaunch : ::testing::Test {
    juce::File folder {vantrel::test::makeTemporaryFolder("detached-launch")};
    juce::File received = folder.getChildFile("received.txt");

    // A program that writes each argument on a line of its own, then marks that it finished;
    // Unix line ends, as a carriage return would become part of the interpreter's name.
    juce::File writeRecorder()
    {
        const auto script = folder.getChildFile("recorder");
        EXPECT_TRUE(script.replaceWithText(
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + received.getFullPathName() +
                ".part\"\nmv \"" + received.getFullPathName() + ".part\" \"" + received.getFullPathName() + "\"\n",
            false, false, "\n"));
        EXPECT_TRUE(script.setExecutePermission(true));
        return script;
    }

    bool waitForReceived()
    {
        for (int wait = 0; wait < 200 && !received.existsAsFile(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return received.existsAsFile();
    }

    ~DetachedLaunch() override { folder.deleteRecursively(); }
};

TEST_F(DetachedLaunch, PassesHostilePathsAsOneArgumentAndRunsNothingInThem)
{
    const auto marker = folder.getChildFile("ran");
    const juce::String hostile = folder.getFullPathName() + "/a \"b\" $(touch " + marker.getFullPathName() +
                                 ") `touch " + marker.getFullPathName() + "`; touch " + marker.getFullPathName() +
                                 " & 'c'.pdf";
    ASSERT_TRUE(ZelvoSystem::launchDetached(writeRecorder().getFullPathName(), {hostile, "second"}));
    ASSERT_TRUE(waitForReceived());
    EXPECT_EQ(received.loadFileAsString(), hostile + "\nsecond\n");
    EXPECT_FALSE(marker.exists());
}

TEST_F(DetachedLaunch, InheritsNoDescriptorBeyondTheStandardThree)
{
    // Opened the way a library might, without close-on-exec.
    const auto openFile = folder.getChildFile("private.txt");
    ASSERT_TRUE(openFile.replaceWithText("private"));
    const int file = open(openFile.getFullPathName().toRawUTF8(), O_RDONLY);
    int sockets[2];
    ASSERT_GE(file, 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);

    // The shell reports which of those descriptor numbers it holds.
    const auto part = received.getFullPathName() + ".part";
    const juce::String check = "for d in " + juce::String(file) + " " + juce::String(sockets[0]) + " " +
                               juce::String(sockets[1]) + "; do [ -e /proc/$$/fd/$d ] && echo \"open $d\"; done > '" +
                               part + "'; echo checked >> '" + part + "'; mv '" + part + "' '" +
                               received.getFullPathName() + "'";
    ASSERT_TRUE(ZelvoSystem::launchDetached("sh", {"-c", check}));
    ASSERT_TRUE(waitForReceived());
    EXPECT_EQ(received.loadFileAsString(), "checked\n");
    close(file);
    close(sockets[0]);
    close(sockets[1]);
}

TEST_F(DetachedLaunch, ReportsAProgramThatCannotRun)
{
    EXPECT_FALSE(ZelvoSystem::launchDetached("vantrel-no-such-program", {}));
    EXPECT_FALSE(ZelvoSystem::launchDetached(folder.getChildFile("missing").getFullPathName(), {}));
    // Marked executable but no program: the exec itself fails, in the detached child.
    const auto notAProgram = folder.getChildFile("plain.txt");
    ASSERT_TRUE(notAProgram.replaceWithText("text"));
    ASSERT_TRUE(notAProgram.setExecutePermission(true));
    EXPECT_FALSE(ZelvoSystem::launchDetached(notAProgram.getFullPathName(), {}));
}

TEST_F(DetachedLaunch, FindsTheProgramThroughPath)
{
    // sh from PATH, given a script: the same no-shell rule holds for the script's own argument.
    const auto script = writeRecorder();
    ASSERT_TRUE(ZelvoSystem::launchDetached("sh", {script.getFullPathName(), "$HOME"}));
    ASSERT_TRUE(waitForReceived());
    EXPECT_EQ(received.loadFileAsString(), "$HOME\n");
}

}  // namespace
