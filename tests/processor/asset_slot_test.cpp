// Asset slots on the background loader: swap-in, failures, superseded requests, and an audio
// thread that never waits for a load and never frees an asset.
#include "processor/asset_slot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/allocation_counter.h"

namespace {

using namespace std::chrono_literals;

struct FakeAsset {
    std::string path;
    PlaybackSettings settings;
    std::atomic<std::thread::id>* destroyedOn;
    ~FakeAsset()
    {
        if (destroyedOn != nullptr)
            destroyedOn->store(std::this_thread::get_id());
    }
};

// A builder that counts its calls, fails for paths starting with "bad", and can be held at a gate.
struct FakeFiles {
    std::mutex mutex;
    std::condition_variable condition;
    bool holding = false;
    bool holdReached = false;
    std::atomic<int> builds {0};
    std::atomic<std::thread::id> destroyedOn {};

    AssetSlot<FakeAsset>::Builder builder()
    {
        return [this](const std::string& path, const PlaybackSettings& settings) {
            ++builds;
            std::unique_lock lock(mutex);
            holdReached = true;
            condition.notify_all();
            condition.wait(lock, [this] { return !holding; });
            if (path.rfind("bad", 0) == 0)
                throw std::runtime_error("cannot read " + path);
            return std::make_unique<FakeAsset>(FakeAsset {path, settings, &destroyedOn});
        };
    }
    // Refuses a zero sample rate, as a model might refuse a device setting.
    static AssetSlot<FakeAsset>::Preparer preparer()
    {
        return [](std::unique_ptr<FakeAsset>& asset, const PlaybackSettings& settings) {
            if (settings.sampleRate <= 0.0)
                throw std::invalid_argument("no rate");
            asset->settings = settings;
        };
    }
    void hold()
    {
        std::lock_guard lock(mutex);
        holding = true;
        holdReached = false;
    }
    void waitUntilHeld()
    {
        std::unique_lock lock(mutex);
        condition.wait(lock, [this] { return holdReached; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        holding = false;
        condition.notify_all();
    }
};

struct SlotFixture : ::testing::Test {
    FakeFiles files;
    AssetSlot<FakeAsset> slot {files.builder(), FakeFiles::preparer()};
    BackgroundLoader loader {{&slot}};

    // A failed assertion must not leave the loader stuck in a held build.
    void TearDown() override { files.release(); }

    // What the audio thread does at the start of a block.
    std::string playingPath()
    {
        slot.swapInReady();
        return slot.playing() ? slot.playing()->path : std::string();
    }
    void load(const std::string& path)
    {
        slot.request(path);
        ASSERT_TRUE(slot.waitUntilSettled(5s));
    }
};

}  // namespace

TEST_F(SlotFixture, LoadedAssetIsSwappedInByTheAudioThreadAndTheOldOneFreedElsewhere)
{
    slot.prepare({96000.0, 128, 2});
    load("one");
    EXPECT_EQ(slot.getLoadedPath(), "") << "not playing before the audio thread takes it";
    EXPECT_EQ(playingPath(), "one");
    EXPECT_EQ(slot.getLoadedPath(), "one");
    EXPECT_EQ(slot.playing()->settings, (PlaybackSettings {96000.0, 128, 2}));

    load("two");
    {
        vantrel::test::AllocationCounter counter;
        EXPECT_EQ(playingPath(), "two");
        if (vantrel::test::allocationCountingAvailable()) {
            EXPECT_EQ(counter.count(), 0u);
            EXPECT_EQ(counter.freeCount(), 0u);
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (files.destroyedOn.load() == std::thread::id() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_NE(files.destroyedOn.load(), std::thread::id()) << "the swapped-out asset was never freed";
    EXPECT_NE(files.destroyedOn.load(), std::this_thread::get_id());
}

TEST_F(SlotFixture, RequestingThePlayingPathLoadsNothing)
{
    load("one");
    playingPath();
    slot.request("one");
    ASSERT_TRUE(slot.waitUntilSettled(5s));
    EXPECT_EQ(files.builds.load(), 1);
}

TEST_F(SlotFixture, FailedPathKeepsTheOldAssetAndIsRetriedOnlyWhenRequestedAgain)
{
    load("good");
    playingPath();
    load("bad file");
    EXPECT_EQ(slot.getFailedPath(), "bad file");
    EXPECT_EQ(slot.getLastError(), "cannot read bad file");
    for (int block = 0; block < 50; ++block)
        EXPECT_EQ(playingPath(), "good");
    std::this_thread::sleep_for(250ms);  // a few loader ticks
    EXPECT_EQ(files.builds.load(), 2);

    slot.request("bad file");
    ASSERT_TRUE(slot.waitUntilSettled(5s));
    EXPECT_EQ(files.builds.load(), 3);
    EXPECT_EQ(playingPath(), "good");
}

TEST_F(SlotFixture, AudioThreadNeverWaitsForALoadInFlight)
{
    load("old");
    playingPath();
    files.hold();
    slot.request("slow");
    files.waitUntilHeld();

    // The build stays held until the audio side has played its blocks: a block that waited for
    // the load would never finish.
    auto audio = std::async(std::launch::async, [this] {
        for (int block = 0; block < 100; ++block)
            EXPECT_EQ(playingPath(), "old") << "block " << block;
    });
    EXPECT_EQ(audio.wait_for(10s), std::future_status::ready) << "a block waited for the load in flight";
    EXPECT_FALSE(slot.waitUntilSettled(0ms));
    files.release();
    audio.wait();
    ASSERT_TRUE(slot.waitUntilSettled(5s));
    EXPECT_EQ(playingPath(), "slow");
}

TEST_F(SlotFixture, NewerRequestSupersedesOneInFlight)
{
    files.hold();
    slot.request("first");
    files.waitUntilHeld();
    slot.request("second");
    files.release();
    ASSERT_TRUE(slot.waitUntilSettled(5s));
    EXPECT_EQ(playingPath(), "second");
    EXPECT_EQ(files.builds.load(), 2);
    EXPECT_EQ(slot.getLoadedPath(), "second");
}

TEST_F(SlotFixture, SettingsChangedDuringALoadAreAppliedBeforeItPlays)
{
    slot.prepare({44100.0, 512, 2});
    files.hold();
    slot.request("one");
    files.waitUntilHeld();
    slot.prepare({48000.0, 64, 1});
    files.release();
    ASSERT_TRUE(slot.waitUntilSettled(5s));
    EXPECT_EQ(playingPath(), "one");
    EXPECT_EQ(slot.playing()->settings, (PlaybackSettings {48000.0, 64, 1}));
}

TEST_F(SlotFixture, AssetThatCannotAdaptToNewSettingsIsDropped)
{
    load("one");
    playingPath();
    slot.prepare({0.0, 64, 2});
    EXPECT_EQ(slot.playing(), nullptr);
    EXPECT_EQ(slot.getLoadedPath(), "");
    // Asking for it again loads it afresh once the settings are usable.
    slot.prepare({48000.0, 64, 2});
    load("one");
    EXPECT_EQ(playingPath(), "one");
}
