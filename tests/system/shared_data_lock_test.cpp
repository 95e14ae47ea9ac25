// Shared data lock: where its file lives, planted files it must neither follow nor wait on,
// exclusion of other processes and of other threads, and the bounded wait that goes on without
// the lock.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "system/shared_data_lock.h"
#include "tests/support/scoped_environment_variable.h"
#include "tests/support/temporary_folder.h"

namespace {

using ZelvoSystem::SharedDataLock;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Root can hand a file to another account, as a planting user would own it.
bool canChangeOwners()
{
    // Only an effective user ID of 0 counts, so the cases that need a folder or file owned by
    // another account are skipped for every other user.
    return ::geteuid() == 0;
}

// Each test gets a fresh temporary folder with the lock path inside it. The destructor removes the
// whole folder, including any planted links, FIFOs and folders.
struct SharedDataLockTest : ::testing::Test {
    const juce::File folder {juce::String(vantrel::test::makeTemporaryFolder("vantrel-lock"))};
    const juce::File lockFile = folder.getChildFile("Vantrel.lock");

    ~SharedDataLockTest() override { folder.deleteRecursively(); }
};

TEST_F(SharedDataLockTest, LivesInTheRuntimeFolderOnlyWhenOnlyThisUserCanWriteThere)
{
    const auto runtime = folder.getChildFile("runtime");
    const auto fallback = folder.getChildFile("settings");
    ASSERT_TRUE(runtime.createDirectory());
    const auto path = runtime.getFullPathName().toStdString();
    struct Case {
        const char* name;
        std::string variable;
        mode_t mode;
        uid_t owner;
        bool inRuntimeFolder;
    };
    // The mode 01777 makes the folder writable by every user, with the sticky bit set. The value
    // geteuid() + 1 stands for some other account. The empty string is the case where the variable
    // holds nothing.
    const Case cases[] = {
        {"this user's own folder", path, 0700, ::geteuid(), true},
        {"a folder every user can write", path, 01777, ::geteuid(), false},
        {"a folder of another user", path, 0700, ::geteuid() + 1, false},
        {"a relative path", "runtime", 0700, ::geteuid(), false},
        {"a missing folder", path + "/missing", 0700, ::geteuid(), false},
        {"no runtime folder", "", 0700, ::geteuid(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that needs a foreign owner prints why it was skipped rather than failing, so the
        // other cases still run for users who are not root.
        if (c.owner != ::geteuid() && !canChangeOwners()) {
            std::printf("skipped \"%s\": only root can change a folder's owner\n", c.name);
            continue;
        }
        // Mode and owner are set again in every round because all cases share the one folder, and
        // a previous case's 01777 or foreign owner would otherwise carry over. Passing -1 as the
        // group leaves the group unchanged.
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        ASSERT_EQ(::chown(path.c_str(), c.owner, (gid_t) -1), 0);
        // The variable object lives only for this round's body, and defaultFile is called while it
        // is set.
        const vantrel::test::ScopedEnvironmentVariable variable("XDG_RUNTIME_DIR", c.variable);
        EXPECT_EQ(SharedDataLock::defaultFile(fallback),
                  (c.inRuntimeFolder ? runtime : fallback).getChildFile("Vantrel.lock"));
    }
}

TEST_F(SharedDataLockTest, APlantedFileIsNeitherFollowedNorWaitedOn)
{
    const auto target = folder.getChildFile("target");
    const auto path = lockFile.getFullPathName().toRawUTF8();
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::function<void()> checkUntouched;
        bool needsRoot = false;
    };
    // Each case plants something at the lock path before the lock opens it, and checkUntouched
    // then proves the plant was neither followed nor changed. A FIFO is where a plain open can
    // block waiting for a writer, so the time check below is what catches that case.
    const Case cases[] = {
        {"link to nothing", [&] { ASSERT_EQ(::symlink(target.getFullPathName().toRawUTF8(), path), 0); },
         [&] { EXPECT_FALSE(target.exists()) << "the link was followed to create a file"; }},
        {"link to a file",
         [&] {
             ASSERT_TRUE(target.replaceWithText("kept"));
             ASSERT_EQ(::symlink(target.getFullPathName().toRawUTF8(), path), 0);
         },
         [&] { EXPECT_EQ(target.loadFileAsString(), "kept"); }},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(path, 0600), 0); }, [] {}},
        {"folder", [&] { ASSERT_TRUE(lockFile.createDirectory()); }, [&] { EXPECT_TRUE(lockFile.isDirectory()); }},
        {"file of another user",
         [&] {
             ASSERT_TRUE(lockFile.create());
             // Giving a file to another account needs root, which is why this case alone sets
             // needsRoot.
             ASSERT_EQ(::chown(path, ::geteuid() + 1, (gid_t) -1), 0);
         },
         [] {}, true},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !canChangeOwners()) {
            std::printf("skipped \"%s\": only root can change a file's owner\n", c.name);
            continue;
        }
        c.plant();
        {
            // The wait bound of 2000 ms lies above the 1000 ms limit checked below. An attempt
            // that waited out the whole bound would therefore fail the check; the lock has to give
            // up at once.
            SharedDataLock lock(lockFile, 2000);
            const auto start = Clock::now();
            const SharedDataLock::ScopedHold hold(&lock);
            EXPECT_FALSE(hold.isLocked());
            EXPECT_LT(Clock::now() - start, milliseconds(1000)) << "an unusable file is not waited on";
        }
        // The check runs after the lock object has been destroyed, so closing the lock is covered
        // as well. The unlink and rmdir calls that follow each fail harmlessly on the wrong kind
        // of entry, so both run for every case.
        c.checkUntouched();
        ::unlink(path);
        ::rmdir(path);
        target.deleteFile();
    }
}

// The lock object is used here before the fork, so the child also inherits the open file.
TEST_F(SharedDataLockTest, AHolderInAnotherProcessExcludesThisOneUntilTheWaitRunsOut)
{
    // The 300 ms bound is also the lock's wait, and the parent's timed attempt below must take at
    // least this long.
    constexpr milliseconds bound {300};
    SharedDataLock lock(lockFile, (int) bound.count());
    {
        // This hold is released at the closing brace, so the child starts with the file open but
        // not held.
        const SharedDataLock::ScopedHold before(&lock);
        ASSERT_TRUE(before.isLocked());
    }

    // The fromChild pipe reports whether the child got the lock. The toChild pipe tells the child
    // when to let go, which keeps it holding the lock for the whole of the parent's timed attempt.
    int fromChild[2];
    int toChild[2];
    ASSERT_EQ(::pipe(fromChild), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls and the lock until _exit: the child never returns into the test runner.
        const SharedDataLock::ScopedHold held(&lock);
        const char state = held.isLocked() ? '1' : '0';
        char release = 0;
        // The child writes its state and then blocks on read until the parent sends "x". If either
        // transfer fails, it exits with 1.
        const bool talked = ::write(fromChild[1], &state, 1) == 1 && ::read(toChild[0], &release, 1) == 1;
        ::_exit(talked ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    char childState = 0;
    // This read blocks until the child has tried the lock, so the timed attempt below can only
    // start while the child holds it.
    ASSERT_EQ(::read(fromChild[0], &childState, 1), 1);
    EXPECT_EQ(childState, '1');

    {
        const auto start = Clock::now();
        const SharedDataLock::ScopedHold waiting(&lock);
        const auto waited = Clock::now() - start;
        EXPECT_FALSE(waiting.isLocked());
        EXPECT_GE(waited, bound);
        // An upper limit of 3000 ms past the bound leaves room for a slow machine, while still
        // failing a wait that never ends.
        EXPECT_LT(waited, bound + milliseconds(3000));
    }

    ASSERT_EQ(::write(toChild[1], "x", 1), 1);
    int status = 0;
    // Reaping the child and seeing exit code 0 proves both pipe transfers worked and that the
    // child really let go before the final hold.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const int descriptor : {fromChild[0], fromChild[1], toChild[0], toChild[1]})
        ::close(descriptor);

    const SharedDataLock::ScopedHold after(&lock);
    EXPECT_TRUE(after.isLocked()) << "free again once the other process let go";
}

// flock alone would let every thread in: they all lock through the one open file.
TEST_F(SharedDataLockTest, ThreadsOfOneProcessTakeTurnsAndMayNestHolds)
{
    // With 4 threads doing 200 rounds each, the counter must end at 800.
    constexpr int threadCount = 4;
    constexpr int rounds = 200;
    SharedDataLock lock(lockFile);
    int counter = 0;  // guarded by the lock
    std::atomic<int> inside {0};
    std::atomic<int> mostInside {0};
    std::atomic<int> unlockedHolds {0};

    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < rounds; ++round) {
                const SharedDataLock::ScopedHold hold(&lock);
                // A second hold on the same lock in the same thread must succeed without deadlock,
                // and both holds must report locked.
                const SharedDataLock::ScopedHold nested(&lock);
                if (!hold.isLocked() || !nested.isLocked())
                    ++unlockedHolds;
                // The inside counter tracks how many threads are in the guarded section at once.
                // Under exclusion, mostInside can never exceed 1.
                const int now = ++inside;
                mostInside = std::max(mostInside.load(), now);
                // Reading, yielding and writing back is a non-atomic increment with a widened gap.
                // Any overlap between threads would lose an update and leave the counter below
                // 800.
                const int seen = counter;
                std::this_thread::yield();
                counter = seen + 1;
                --inside;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(mostInside.load(), 1);
    EXPECT_EQ(counter, threadCount * rounds);
    EXPECT_EQ(unlockedHolds.load(), 0);
}

// In a process of its own (the death-test runner starts the test program again), so that no
// earlier test has used up the one message.
TEST_F(SharedDataLockTest, GoingOnWithoutTheLockIsLoggedOncePerProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Only messages containing the lock file's path are counted, so other log output does not
    // affect the exit code.
    struct CountingLogger : juce::Logger {
        explicit CountingLogger(juce::String pathToFind)
            : path(std::move(pathToFind))
        { }
        void logMessage(const juce::String& message) override { lines += message.contains(path) ? 1 : 0; }
        const juce::String path;
        int lines = 0;
    };

    // In the child, the dangling link makes every hold fail: three holds over two lock objects,
    // two of them on the same object. The exit code is the number of matching messages, so 1 means
    // one message per process rather than one per object or per hold. std::_Exit skips
    // destructors, so the fixture's folder is removed by hand.
    EXPECT_EXIT(
        {
            CountingLogger logger(lockFile.getFullPathName());
            juce::Logger::setCurrentLogger(&logger);
            ::symlink("/nonexistent", lockFile.getFullPathName().toRawUTF8());
            SharedDataLock lock(lockFile);
            SharedDataLock other(lockFile);
            for (auto* eachLock : {&lock, &lock, &other})
                const SharedDataLock::ScopedHold hold(eachLock);
            juce::Logger::setCurrentLogger(nullptr);
            folder.deleteRecursively();
            std::_Exit(logger.lines);
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
