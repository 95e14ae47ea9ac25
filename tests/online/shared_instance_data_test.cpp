// Shared instance record: registration across real processes, the six-hour rule, the sweep of
// dead and day-old registrations, the full table, and files that must not be used.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "online/shared_instance_data.h"
#include "processor/zelvo_nam_audio_processor.h"
#include "tests/online/instance_process.h"
#include "tests/support/scoped_environment_variable.h"
#include "tests/processor/isolated_settings_folder.h"
#include "tests/support/temporary_folder.h"

namespace {

using vantrel::test::InstanceProcess;

// One hour in milliseconds, the unit of every time stored in the file.
constexpr juce::int64 hourMs = 3'600'000;

// Each test gets its own temporary folder holding the shared file and the lock file. The instances
// it starts and the records it makes in this process share only those two files.
class SharedInstanceDataTest : public ::testing::Test {
protected:
    const juce::File folder {juce::String(vantrel::test::makeTemporaryFolder("vantrel-shared"))};
    const juce::File file = folder.getChildFile("VantrelShared.dat");
    const juce::File lockFile = folder.getChildFile("Vantrel.lock");
    // This process's own lock, for records created in-process. Child instances open the same lock
    // file by path.
    ZelvoSystem::SharedDataLock lock {lockFile};

    // Deleting the folder also removes the shared file, the lock file and any link targets.
    ~SharedInstanceDataTest() override { folder.deleteRecursively(); }

    // Starts a separate process that registers in this fixture's file. Each instance therefore has
    // its own process id, as in real use.
    std::unique_ptr<InstanceProcess> startInstance()
    {
        return std::make_unique<InstanceProcess>(file.getFullPathName().toStdString(),
                                                 lockFile.getFullPathName().toStdString());
    }

    // Reads the file afresh on every call, so each accessor below sees the current bytes. A
    // missing file gives an empty block.
    juce::MemoryBlock contents() const
    {
        juce::MemoryBlock data;
        file.loadFileAsData(data);
        return data;
    }
    std::int32_t int32At(int offset) const
    {
        // Values are stored little-endian. The offset indexes into the fresh copy of the file.
        return (std::int32_t) juce::ByteOrder::littleEndianInt(contents().begin() + offset);
    }
    std::int64_t int64At(int offset) const
    {
        return (std::int64_t) juce::ByteOrder::littleEndianInt64(contents().begin() + offset);
    }
    void writeInt64At(int offset, std::int64_t value) const
    {
        // swapIfBigEndian yields little-endian bytes on any host, matching how the values are read
        // back.
        const auto bytes = juce::ByteOrder::swapIfBigEndian((juce::uint64) value);
        // pwrite at the offset changes only those bytes and leaves the file's size as it is.
        // O_WRONLY without O_CREAT makes a missing file fail the assertion instead of creating
        // one.
        const int fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, &bytes, sizeof bytes, offset), (ssize_t) sizeof bytes);
        ::close(fd);
    }
    void writeInt32At(int offset, std::int32_t value) const
    {
        const auto bytes = juce::ByteOrder::swapIfBigEndian((juce::uint32) value);
        const int fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, &bytes, sizeof bytes, offset), (ssize_t) sizeof bytes);
        ::close(fd);
    }

    // The header holds the instance count at 0, the primary slot at 4 and the last update-check
    // time at 8. The record for slot n starts at 16 * n, with its registration time first and its
    // process id at +8, which is why slot numbers start at 1.
    std::int32_t instanceCount() const { return int32At(0); }
    std::int32_t primarySlot() const { return int32At(4); }
    std::int64_t slotTime(int slot) const { return int64At(16 * slot); }
    std::int32_t slotProcess(int slot) const { return int32At(16 * slot + 8); }
};

TEST_F(SharedInstanceDataTest, TwoInstancesWithinSixHoursRunOneCheckAndTheLastRemovesTheFile)
{
    auto first = startInstance();
    auto second = startInstance();

    // 528 bytes is 33 records of 16 bytes: the header plus 32 slots.
    ASSERT_EQ(contents().getSize(), 528u);
    // Slots are handed out from 1 in order of registration, and the first instance to register
    // becomes primary.
    EXPECT_EQ(first->slot(), 1);
    EXPECT_EQ(second->slot(), 2);
    EXPECT_EQ(instanceCount(), 2);
    EXPECT_EQ(primarySlot(), 1);
    EXPECT_EQ(slotProcess(1), first->pid());
    EXPECT_EQ(slotProcess(2), second->pid());
    // Registration stores the current wall-clock time. A minute of leeway covers process start-up.
    EXPECT_NEAR((double) slotTime(2), (double) juce::Time::currentTimeMillis(), 60'000.0);

    // Only the first check within six hours is due, because it records its time. Neither the
    // second instance nor the first, asked again, gets a due check.
    EXPECT_TRUE(first->isUpdateCheckDue());
    EXPECT_FALSE(second->isUpdateCheckDue());
    EXPECT_FALSE(first->isUpdateCheckDue());

    // Leaving zeroes the slot's process id and lowers the count. The primary slot becomes 0 rather
    // than passing to the instance that remains.
    first->quit();
    ASSERT_TRUE(file.existsAsFile()) << "one instance still runs";
    EXPECT_EQ(instanceCount(), 1);
    EXPECT_EQ(slotProcess(1), 0);
    EXPECT_EQ(primarySlot(), 0);
    EXPECT_EQ(slotProcess(2), second->pid());

    second->quit();
    // The last instance to leave deletes the file.
    EXPECT_FALSE(file.exists());
}

TEST_F(SharedInstanceDataTest, ACheckIsDueAgainAfterSixHoursOrWhenTheLastOneLiesAhead)
{
    struct Case {
        juce::int64 lastCheckAgeMs;
        bool due;
    };
    // A time in the future (a clock set back, a damaged file) would hold every check off until then.
    const Case cases[] = {{6 * hourMs - 60'000, false}, {6 * hourMs + 60'000, true}, {-hourMs, true}};

    auto instance = startInstance();
    for (const auto& c : cases) {
        const auto before = juce::Time::currentTimeMillis();
        // Backdates the last-check time before each question. A not-due answer leaves the written
        // time as it is; a due answer replaces it with a time no earlier than before.
        writeInt64At(8, before - c.lastCheckAgeMs);
        EXPECT_EQ(instance->isUpdateCheckDue(), c.due) << "last check " << c.lastCheckAgeMs << " ms ago";
        if (c.due)
            EXPECT_GE(int64At(8), before) << "a due check records its time";
        else
            EXPECT_EQ(int64At(8), before - c.lastCheckAgeMs);
    }
}

TEST_F(SharedInstanceDataTest, AFileTruncatedWhileInUseMakesChecksDueAndIsLeftAlone)
{
    // Sizes of 0 and 100 bytes, both shorter than the 528 the layout takes.
    for (const int size : {0, 100}) {
        SCOPED_TRACE(size);
        auto instance = startInstance();
        ASSERT_EQ(instance->slot(), 1);
        // The file is cut short after registration, while the instance still holds slot 1.
        ASSERT_EQ(::truncate(file.getFullPathName().toRawUTF8(), size), 0);

        EXPECT_TRUE(instance->isUpdateCheckDue());
        // With the file too short, a due answer cannot record its time, so the next check is due
        // as well.
        EXPECT_TRUE(instance->isUpdateCheckDue()) << "nothing recorded the first check";
        instance->quit();
        // Quitting neither restores, extends nor deletes the short file.
        EXPECT_EQ(file.getSize(), size);
        // Removed so that the next round registers in a new file and gets slot 1 again.
        file.deleteFile();
    }
}

TEST_F(SharedInstanceDataTest, SweepClearsRegistrationsOfEndedProcessesAndOlderThanADay)
{
    auto crashed = startInstance();
    auto running = startInstance();
    auto dayOld = startInstance();
    ASSERT_EQ(crashed->slot(), 1);
    ASSERT_EQ(dayOld->slot(), 3);
    // kill ends the process without unregistering, so slot 1 is left holding a process id that no
    // longer runs.
    crashed->kill();
    // Sets slot 3's registration 25 hours back, past the one-day limit.
    writeInt64At(16 * 3, juce::Time::currentTimeMillis() - 25 * hourMs);

    // Registering sweeps first: slot 1 (its process has ended) and slot 3 (older than a day) are
    // freed. The newcomer then takes the lowest free slot, 1, and the count is 2 (running and
    // next).
    auto next = startInstance();

    EXPECT_EQ(next->slot(), 1) << "the slot of the ended process is free again";
    EXPECT_EQ(slotProcess(1), next->pid());
    EXPECT_EQ(slotProcess(2), running->pid());
    EXPECT_EQ(slotProcess(3), 0) << "a registration older than a day is cleared even though its process runs";
    EXPECT_EQ(slotTime(3), 0);
    EXPECT_EQ(instanceCount(), 2);
    EXPECT_EQ(primarySlot(), 1) << "the first slot was the primary one; the newcomer takes it over";

    // dayOld's slot was already cleared, so its leaving must not touch the other slots or the
    // count.
    dayOld->quit();
    EXPECT_EQ(slotProcess(1), next->pid()) << "the cleared instance's end changes nothing";
    EXPECT_EQ(slotProcess(2), running->pid());
    EXPECT_EQ(instanceCount(), 2);
}

TEST_F(SharedInstanceDataTest, AnEndingInstanceLeavesItsFormerSlotToTheInstanceThatNowHoldsIt)
{
    // Created in this test process, so its slot holds this process's id while it lives.
    auto original = std::make_unique<SharedInstanceData>(lock, file);
    ASSERT_EQ(original->getOwnSlot(), 1);
    // Aging slot 1 past a day lets the successor's sweep clear that slot and take it over, even
    // though the original is still alive.
    writeInt64At(16 * 1, juce::Time::currentTimeMillis() - 25 * hourMs);
    auto successor = startInstance();
    ASSERT_EQ(successor->slot(), 1);

    // The original's destructor finds the successor's id in its former slot. It must leave that
    // slot, the count and the primary slot alone, and must not delete the file.
    original.reset();

    ASSERT_TRUE(file.existsAsFile()) << "the successor still runs";
    EXPECT_EQ(slotProcess(1), successor->pid());
    EXPECT_EQ(instanceCount(), 1);
    EXPECT_EQ(primarySlot(), 1);
}

TEST_F(SharedInstanceDataTest, The33rdInstanceGetsNoSlotAndLeavesTheFileAsItWas)
{
    std::vector<std::unique_ptr<InstanceProcess>> instances;
    // Fills every slot in order, each with a live process.
    for (int slot = 1; slot <= SharedInstanceData::slotCount; ++slot) {
        instances.push_back(startInstance());
        ASSERT_EQ(instances.back()->slot(), slot);
    }
    ASSERT_EQ(instanceCount(), 32);
    // A snapshot of the full file, for a byte-by-byte comparison afterwards.
    const auto before = contents();

    {
        // With no free slot, the record gets slot 0, and its destruction writes nothing back.
        SharedInstanceData extra(lock, file);
        EXPECT_EQ(extra.getOwnSlot(), 0);
    }

    EXPECT_EQ(contents(), before);
    // Ending all 32 instances unregisters each one, and the last one removes the file.
    instances.clear();
    EXPECT_FALSE(file.exists());
}

TEST_F(SharedInstanceDataTest, TheProcessorIsARegisteredInstanceWhileItLives)
{
    vantrel::test::IsolatedSettingsFolder settingsFolder;
    juce::ScopedJuceInitialiser_GUI juce;
    // defaultFile lies under TMPDIR, as the assertion checks. Pointing TMPDIR at the test folder
    // therefore makes the processor register in this fixture's file.
    const vantrel::test::ScopedEnvironmentVariable temporaryFolder("TMPDIR", folder.getFullPathName().toStdString());
    ASSERT_EQ(SharedInstanceData::defaultFile(), file);

    auto processor = std::make_unique<ZelvoNAMAudioProcessor>();
    const auto slot = processor->getSharedInstanceData().getOwnSlot();
    // Read while the processor lives. If the file is missing the value is 0, which fails the
    // process id check.
    const auto registeredProcess = file.existsAsFile() ? slotProcess(1) : 0;
    processor.reset();

    EXPECT_EQ(slot, 1);
    // The processor registers the test process itself.
    EXPECT_EQ(registeredProcess, ::getpid());
    EXPECT_FALSE(file.exists());
}

// What a hostile or broken path holds, and how to check afterwards that it was left alone.
TEST_F(SharedInstanceDataTest, AFileThatCannotBeUsedMakesEveryCheckDueAndIsLeftAlone)
{
    // The file that the link cases point at. Depending on the case it exists with zeroed content
    // or does not exist.
    const auto target = folder.getChildFile("target.dat");
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> checkUntouched;
    };
    // Each case puts something other than a usable regular file at the shared path. The record
    // must get no slot, answer every check as due, and leave both the path and the target
    // unchanged.
    const Case cases[] = {
        {"truncated file", [&] { ASSERT_TRUE(file.replaceWithData(juce::MemoryBlock(100, true).getData(), 100)); },
         [&] { EXPECT_EQ(file.getSize(), 100); }},
        {"link to a full-sized file",
         [&] {
             // The target has the full 528 bytes, all zero. checkUntouched compares it against the
             // same zeros, which shows that nothing was written through the link.
             ASSERT_TRUE(target.replaceWithData(juce::MemoryBlock(528, true).getData(), 528));
             ASSERT_EQ(::symlink(target.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
         },
         [&] {
             EXPECT_TRUE(file.isSymbolicLink());
             juce::MemoryBlock data;
             target.loadFileAsData(data);
             EXPECT_EQ(data, juce::MemoryBlock(528, true));
         }},
        {"link to nothing",
         [&] { ASSERT_EQ(::symlink(target.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0); },
         [&] {
             EXPECT_TRUE(file.isSymbolicLink());
             // An open that creates a missing file would have followed the link and created the
             // target.
             EXPECT_FALSE(target.exists()) << "the link was not followed to create a file";
         }},
        {"folder", [&] { ASSERT_TRUE(file.createDirectory()); }, [&] { EXPECT_TRUE(file.isDirectory()); }},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        {
            // Scoped so that the record is destroyed before checkUntouched inspects the path.
            SharedInstanceData record(lock, file);
            EXPECT_EQ(record.getOwnSlot(), 0);
            EXPECT_TRUE(record.isUpdateCheckDue());
            // Asked twice: the first due answer records nothing, so the second one is due as well.
            EXPECT_TRUE(record.isUpdateCheckDue());
        }
        c.checkUntouched();
        ::unlink(file.getFullPathName().toRawUTF8());
        ::rmdir(file.getFullPathName().toRawUTF8());
        // The unlink and rmdir above remove whichever kind of entry the case left at the path.
        // Deleting the target as well leaves the folder empty for the next case.
        target.deleteFile();
    }
}

}  // namespace
