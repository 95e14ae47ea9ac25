// The processor with a model: stage order and mono output, gate, tone, cabinet, background
// loading (bad files, a pipe where a file should be), state and preset hooks, over-long host blocks, and an
// audio thread that neither allocates nor frees; the model options: rate matching (with its
// latency, and exactly the old sound when off or not needed), loudness and input calibration.
#include "processor/parameter_table.h"
#include "processor/zelvo_nam_audio_processor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "nam/loading/loader.h"
#include "processor/rational_resampler.h"

#include "tests/processor/isolated_settings_folder.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/audio_files.h"
#include "tests/support/parameters.h"

namespace {

using namespace std::chrono_literals;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
const float minus18Db = static_cast<float>(std::pow(10.0, -18.0 / 20.0));

// A one-tap linear model: output = gain × input.
void writeGainModel(const juce::File& file, float gain, int channels = 1)
{
    const juce::String channelCounts = channels == 1 ? juce::String()
                                                     : ", \"in_channels\": " + juce::String(channels) +
                                                           ", \"out_channels\": " + juce::String(channels);
    file.replaceWithText(R"({"version": "0.5.0", "architecture": "Linear",
        "config": {"receptive_field": 1, "bias": false)" +
                         channelCounts + "}, \"weights\": [" + juce::String(gain, 6) + "]}");
}

// A guitar-like test signal: decaying partials, restruck every 4096 samples.
float pluck(int index)
{
    const float t = static_cast<float>(index % 4096);
    return 0.6f * std::exp(-t / 1500.0f) * (std::sin(0.0153f * t) + 0.4f * std::sin(0.0461f * t));
}

struct ChainFixture : ::testing::Test {
    vantrel::test::IsolatedSettingsFolder settingsFolder;
    juce::File folder = settingsFolder.root.getChildFile("files");
    std::unique_ptr<ZelvoNAMAudioProcessor> processor;

    void SetUp() override
    {
        folder.createDirectory();
        writeGainModel(file("half.nam"), 0.5f);
        writeGainModel(file("quarter.nam"), 0.25f);
        vantrel::test::writeWav(file("unit.wav"), {{1.0f}}, sampleRate);
        processor = std::make_unique<ZelvoNAMAudioProcessor>();
        processor->prepareToPlay(sampleRate, blockSize);
        // Plain stages unless a test switches them on.
        set(ParameterIds::noiseGateActive, 0.0f);
        set(ParameterIds::irActive, 0.0f);
    }

    juce::File file(const char* name) const { return folder.getChildFile(name); }
    juce::String path(const char* name) const { return file(name).getFullPathName(); }

    void set(const char* id, float plainValue)
    {
        vantrel::test::setPlainValue(*processor->getParameterTree(), id, plainValue);
    }

    // One stereo block of the given value on the left and another on the right.
    juce::AudioBuffer<float> block(float left, float right, int frames = blockSize)
    {
        juce::AudioBuffer<float> buffer(2, frames);
        juce::FloatVectorOperations::fill(buffer.getWritePointer(0), left, frames);
        juce::FloatVectorOperations::fill(buffer.getWritePointer(1), right, frames);
        juce::MidiBuffer midi;
        processor->processBlock(buffer, midi);
        return buffer;
    }

    void loadModel(const char* name) { loadModelAt(path(name)); }
    void loadModelAt(const juce::String& modelPath)
    {
        processor->setRequestedModelFile(modelPath);
        ASSERT_TRUE(processor->waitForPendingLoads(5s));
        block(0.0f, 0.0f);
    }
    void loadIR(const char* name)
    {
        processor->setRequestedIRFile(path(name));
        ASSERT_TRUE(processor->waitForPendingLoads(5s));
        block(0.0f, 0.0f);
    }
};

}  // namespace

TEST_F(ChainFixture, ModelOutputOfChannelZeroGoesToEveryChannel)
{
    loadModel("half.nam");
    EXPECT_EQ(processor->getLoadedModelPath(), path("half.nam"));
    const auto out = block(0.4f, -0.8f);
    for (int c : {0, 1})
        EXPECT_FLOAT_EQ(out.getSample(c, 100), 0.2f) << c;

    // Clipped to ±2 after the model.
    writeGainModel(file("loud.nam"), 8.0f);
    loadModel("loud.nam");
    EXPECT_FLOAT_EQ(block(0.5f, 0.0f).getSample(1, 10), 2.0f);
}

TEST_F(ChainFixture, ImpulseResponseFollowsTheModelAndOnlyWithAModel)
{
    loadIR("unit.wav");
    EXPECT_FLOAT_EQ(block(0.4f, 0.4f).getSample(0, 10), 0.4f) << "without a model nothing but levels apply";

    set(ParameterIds::irActive, 1.0f);
    loadModel("half.nam");
    EXPECT_NEAR(block(0.4f, 0.1f).getSample(1, 10), 0.2f * minus18Db, 1e-6f);

    set(ParameterIds::irActive, 0.0f);
    EXPECT_FLOAT_EQ(block(0.4f, 0.1f).getSample(1, 10), 0.2f);

    set(ParameterIds::irActive, 1.0f);
    // A new device rate re-targets the impulse with twice the taps at half the scale, so a
    // steady signal comes out just as loud.
    std::vector<float> smooth(200, 0.01f);
    vantrel::test::writeWav(file("smooth.wav"), {smooth}, sampleRate);
    loadIR("smooth.wav");
    for (int i = 0; i < 4; ++i)
        block(0.4f, 0.4f);
    const float at48 = block(0.4f, 0.4f).getSample(0, 100);
    EXPECT_NEAR(at48, 0.2f * 200 * 0.01f * minus18Db, 1e-5f);
    processor->prepareToPlay(2 * sampleRate, blockSize);
    for (int i = 0; i < 4; ++i)
        block(0.4f, 0.4f);
    EXPECT_NEAR(block(0.4f, 0.4f).getSample(0, 100), at48, 0.01f * at48);
}

TEST_F(ChainFixture, GateSilencesQuietInputAfterTheModel)
{
    writeGainModel(file("unity.nam"), 1.0f);
    loadModel("unity.nam");
    set(ParameterIds::noiseGateActive, 1.0f);
    set(ParameterIds::threshold, -20.0f);
    // -60 dB power is 40 dB under the threshold: reduced by 160 dB.
    const auto quiet = block(0.001f, 0.001f);
    EXPECT_LT(std::abs(quiet.getSample(0, blockSize - 1)), 1e-12f);
    // Loud input opens it within a few blocks.
    for (int i = 0; i < 10; ++i)
        block(0.9f, 0.9f);
    EXPECT_FLOAT_EQ(block(0.9f, 0.9f).getSample(0, 10), 0.9f);
}

TEST_F(ChainFixture, GateStartsClosedAtTheDepthOfItsThresholdAndOpensWithinTheOpenTime)
{
    writeGainModel(file("unity.nam"), 1.0f);
    set(ParameterIds::noiseGateActive, 1.0f);
    set(ParameterIds::threshold, -40.0f);
    processor->setRequestedModelFile(path("unity.nam"));
    ASSERT_TRUE(processor->waitForPendingLoads(5s));

    // A note from the first sample the model plays. Closed at -640 dB, the gate opens fully in
    // the 5 ms open time (240 samples) plus a few samples of halving the last step.
    const auto first = block(0.5f, 0.5f);
    EXPECT_LT(std::abs(first.getSample(0, 0)), 1e-6f);
    const auto second = block(0.5f, 0.5f);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_NEAR(second.getSample(0, i), 0.5f, 1e-4f) << "sample " << blockSize + i;
}

TEST_F(ChainFixture, ToneBandsFollowTheirKnobsWhileTheEqIsOffOrNoModelIsLoaded)
{
    // The knob moves in a block that plays before the model has loaded.
    set(ParameterIds::bass, 20.0f);
    block(0.5f, 0.5f);
    writeGainModel(file("small.nam"), 0.05f);
    loadModel("small.nam");
    EXPECT_FLOAT_EQ(block(0.5f, 0.5f).getSample(0, 0), 0.025f) << "EQ off";

    set(ParameterIds::eqActive, 1.0f);
    for (int i = 0; i < 40; ++i)
        block(0.5f, 0.5f);
    // A steady signal is raised by the full low shelf: 20 dB.
    EXPECT_NEAR(block(0.5f, 0.5f).getSample(1, blockSize - 1), 0.25f, 1e-3f);

    // A cut in the middle band leaves DC alone.
    set(ParameterIds::bass, 0.0f);
    set(ParameterIds::middle, -12.0f);
    for (int i = 0; i < 40; ++i)
        block(0.5f, 0.5f);
    EXPECT_NEAR(block(0.5f, 0.5f).getSample(0, blockSize - 1), 0.025f, 1e-4f);
}

TEST_F(ChainFixture, BadFilesLeaveTheCurrentModelAndImpulsePlaying)
{
    loadModel("half.nam");
    set(ParameterIds::irActive, 1.0f);
    loadIR("unit.wav");

    file("truncated.nam").replaceWithText(R"({"version": "0.5.0", "architecture": "Linear", "con)");
    file("not-json.nam").replaceWithText("guitar");
    file("wrong-shape.nam").replaceWithText(R"({"version": "0.5.0", "architecture": "Linear",
        "config": {"receptive_field": 4, "bias": false}, "weights": [1.0]})");
    file("not-audio.wav").replaceWithText("RIFF but not really");
    for (const char* name : {"truncated.nam", "not-json.nam", "wrong-shape.nam", "missing.nam"}) {
        processor->setRequestedModelFile(path(name));
        ASSERT_TRUE(processor->waitForPendingLoads(5s));
        EXPECT_FALSE(processor->getModelError().isEmpty()) << name;
        EXPECT_NEAR(block(0.4f, 0.4f).getSample(0, 10), 0.2f * minus18Db, 1e-6f) << name;
        EXPECT_EQ(processor->getLoadedModelPath(), path("half.nam"));
    }
    processor->setRequestedIRFile(path("not-audio.wav"));
    ASSERT_TRUE(processor->waitForPendingLoads(5s));
    EXPECT_FALSE(processor->getIRError().isEmpty());
    EXPECT_NEAR(block(0.4f, 0.4f).getSample(0, 10), 0.2f * minus18Db, 1e-6f);
    EXPECT_EQ(processor->getLoadedIRPath(), path("unit.wav"));
}

TEST_F(ChainFixture, ANamedPipeIsRefusedAtOnceWhileTheOldModelPlays)
{
    // A pipe named in a preset once held the loader, and then program exit, for ever. That the
    // audio thread never waits for a busy loader is shown with a gated loader in the slot's tests.
    loadModel("half.nam");
    const juce::File pipe = file("slow.nam");
    ASSERT_EQ(mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    processor->setRequestedModelFile(pipe.getFullPathName());
    ASSERT_TRUE(processor->waitForPendingLoads(5s));
    EXPECT_TRUE(processor->getModelError().contains("not a regular file")) << processor->getModelError();
    EXPECT_FLOAT_EQ(block(0.4f, 0.4f).getSample(0, 10), 0.2f);
    EXPECT_EQ(processor->getLoadedModelPath(), path("half.nam"));
}

TEST_F(ChainFixture, StateAndPresetsCarryTheLoadedFiles)
{
    loadModel("half.nam");
    loadIR("unit.wav");
    juce::MemoryBlock state;
    processor->getStateInformation(state);
    const juce::var parsed = juce::JSON::parse(state.toString());
    EXPECT_EQ(parsed[StateKeys::modelFile].toString(), path("half.nam"));
    EXPECT_EQ(parsed[StateKeys::irFile].toString(), path("unit.wav"));
    const juce::StringArray extra = processor->getPresetExtraData();
    EXPECT_EQ(extra.joinIntoString("|"), "modelFile|" + path("half.nam") + "|irFile|" + path("unit.wav"));

    // A fresh processor restores both files from the state, and tells the editor.
    auto restored = std::make_unique<ZelvoNAMAudioProcessor>();
    int fileChanges = 0;
    restored->setFileChangeCallback([&] { ++fileChanges; });
    restored->prepareToPlay(sampleRate, blockSize);
    restored->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_EQ(fileChanges, 1);
    ASSERT_TRUE(restored->waitForPendingLoads(5s));
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    restored->processBlock(buffer, midi);
    EXPECT_EQ(restored->getLoadedModelPath(), path("half.nam"));
    EXPECT_EQ(restored->getLoadedIRPath(), path("unit.wav"));

    // A preset naming what is loaded changes nothing; one naming a missing file is ignored.
    restored->setPresetExtraData(
        juce::StringArray {StateKeys::modelFile, path("half.nam"), StateKeys::irFile, path("gone.wav")});
    EXPECT_EQ(fileChanges, 1);
    restored->setPresetExtraData(juce::StringArray {StateKeys::modelFile, path("quarter.nam")});
    EXPECT_EQ(fileChanges, 2);
    ASSERT_TRUE(restored->waitForPendingLoads(5s));
    restored->processBlock(buffer, midi);
    EXPECT_EQ(restored->getLoadedModelPath(), path("quarter.nam"));
    EXPECT_EQ(restored->getLoadedIRPath(), path("unit.wav"));
}

TEST_F(ChainFixture, StateAndPresetsCarryTheRequestedFilesBeforeTheyLoad)
{
    // No block ever plays (no audio device ran), so nothing is swapped in.
    processor->setRequestedModelFile(path("half.nam"));
    processor->setRequestedIRFile(path("unit.wav"));
    ASSERT_TRUE(processor->waitForPendingLoads(5s));
    EXPECT_TRUE(processor->getLoadedModelPath().isEmpty());
    juce::MemoryBlock state;
    processor->getStateInformation(state);
    const juce::var parsed = juce::JSON::parse(state.toString());
    EXPECT_EQ(parsed[StateKeys::modelFile].toString(), path("half.nam"));
    EXPECT_EQ(parsed[StateKeys::irFile].toString(), path("unit.wav"));
    EXPECT_EQ(processor->getPresetExtraData().joinIntoString("|"),
              "modelFile|" + path("half.nam") + "|irFile|" + path("unit.wav"));

    // A file that fails to load is not the user's cabinet: the one playing is kept.
    loadIR("unit.wav");
    file("broken.wav").replaceWithText("not audio");
    processor->setRequestedIRFile(path("broken.wav"));
    ASSERT_TRUE(processor->waitForPendingLoads(5s));
    EXPECT_EQ(processor->getPresetExtraData()[3], path("unit.wav"));
}

TEST_F(ChainFixture, TwoChannelModelsFirstBlockNeitherAllocatesNorFrees)
{
    VANTREL_SKIP_WITHOUT_ALLOCATION_COUNTING();
    writeGainModel(file("stereo.nam"), 0.5f, 2);
    set(ParameterIds::noiseGateActive, 1.0f);
    juce::AudioBuffer<float> buffer(2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    processor->processBlock(buffer, midi);
    processor->setRequestedModelFile(path("stereo.nam"));
    ASSERT_TRUE(processor->waitForPendingLoads(5s));

    vantrel::test::AllocationCounter counter;
    processor->processBlock(buffer, midi);
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(counter.freeCount(), 0u);
    EXPECT_EQ(processor->getLoadedModelPath(), path("stereo.nam"));
}

TEST_F(ChainFixture, HostBlockLongerThanPreparedPlaysLikePreparedSizeBlocks)
{
    VANTREL_SKIP_WITHOUT_ALLOCATION_COUNTING();
    constexpr int totalSamples = 16 * blockSize;
    struct Rendering {
        std::vector<float> left, right;
        size_t allocations = 0, frees = 0;
    };
    // The whole chain with the most common user model and a cabinet, fed in host blocks of the
    // given size; the input knob moves a quarter of the way in, as a player would.
    const auto render = [&](int hostBlock) {
        auto player = std::make_unique<ZelvoNAMAudioProcessor>();
        player->prepareToPlay(sampleRate, blockSize);
        const auto setOn = [&](const char* id, float plainValue) {
            auto* parameter = player->getParameterTree()->getParameter(id);
            parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
        };
        setOn(ParameterIds::noiseGateActive, 1.0f);
        setOn(ParameterIds::eqActive, 1.0f);
        setOn(ParameterIds::bass, 4.0f);
        player->setRequestedModelFile(juce::String(VANTREL_TEST_DATA_DIR) + "/wavenet-standard.nam");
        player->setRequestedIRFile(juce::String(VANTREL_TEST_DATA_DIR) + "/cab-44k-16bit-mono.wav");
        EXPECT_TRUE(player->waitForPendingLoads(10s));

        Rendering result;
        juce::AudioBuffer<float> buffer(2, hostBlock);
        juce::MidiBuffer midi;
        for (int start = 0; start < totalSamples; start += hostBlock) {
            if (start == totalSamples / 4)
                setOn(ParameterIds::input, 6.0f);
            for (int i = 0; i < hostBlock; ++i)
                buffer.setSample(0, i, pluck(start + i));
            buffer.copyFrom(1, 0, buffer, 0, 0, hostBlock);
            {
                vantrel::test::AllocationCounter counter;
                player->processBlock(buffer, midi);
                result.allocations += counter.count();
                result.frees += counter.freeCount();
            }
            result.left.insert(result.left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + hostBlock);
            result.right.insert(result.right.end(), buffer.getReadPointer(1), buffer.getReadPointer(1) + hostBlock);
        }
        EXPECT_TRUE(player->getLoadedModelPath().endsWith("wavenet-standard.nam"));
        EXPECT_TRUE(player->getLoadedIRPath().endsWith("cab-44k-16bit-mono.wav"));
        return result;
    };

    const Rendering prepared = render(blockSize);
    const Rendering overLong = render(4 * blockSize);
    EXPECT_EQ(overLong.allocations, 0u);
    EXPECT_EQ(overLong.frees, 0u);
    ASSERT_EQ(overLong.left.size(), prepared.left.size());
    for (size_t i = 0; i < prepared.left.size(); ++i) {
        ASSERT_NEAR(overLong.left[i], prepared.left[i], 1e-6f) << "sample " << i;
        ASSERT_EQ(overLong.right[i], overLong.left[i]) << "sample " << i;
    }
}

TEST_F(ChainFixture, SteadyBlocksAllocateNothingWithEveryStageOn)
{
    VANTREL_SKIP_WITHOUT_ALLOCATION_COUNTING();
    // The most common shape of user model, as a player would load it.
    loadModelAt(juce::String(VANTREL_TEST_DATA_DIR) + "/wavenet-standard.nam");
    ASSERT_TRUE(processor->getModelError().isEmpty()) << processor->getModelError();
    ASSERT_TRUE(processor->getLoadedModelPath().endsWith("wavenet-standard.nam"));
    std::vector<float> cabinet(8192);
    for (size_t i = 0; i < cabinet.size(); ++i)
        cabinet[i] = std::exp(-static_cast<float>(i) / 800.0f) * ((i % 7) / 3.5f - 1.0f);
    vantrel::test::writeWav(file("cabinet.wav"), {cabinet}, sampleRate);
    loadIR("cabinet.wav");
    set(ParameterIds::noiseGateActive, 1.0f);
    set(ParameterIds::eqActive, 1.0f);
    set(ParameterIds::irActive, 1.0f);
    set(ParameterIds::bass, 3.0f);

    juce::AudioBuffer<float> storage(2, blockSize);
    juce::MidiBuffer midi;
    auto play = [&](int frames, int index) {
        // A view on the storage: shorter blocks without reallocating in the test itself.
        juce::AudioBuffer<float> buffer(storage.getArrayOfWritePointers(), 2, frames);
        for (int i = 0; i < frames; ++i)
            buffer.setSample(0, i, 0.5f * std::sin(0.05f * static_cast<float>(index * blockSize + i)));
        processor->processBlock(buffer, midi);
    };
    for (int i = 0; i < 20; ++i)
        play(blockSize, i);

    size_t allocations = 0, frees = 0;
    for (int i = 0; i < 200; ++i) {
        // Knobs move and shorter blocks arrive, as hosts do.
        if (i % 50 == 0)
            set(ParameterIds::treble, static_cast<float>(i % 7));
        vantrel::test::AllocationCounter counter;
        play(i % 9 == 0 ? blockSize / 2 : blockSize, i);
        allocations += counter.count();
        frees += counter.freeCount();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frees, 0u);
}

namespace {

// The standard WaveNet as a capture that declares the rate it was made at.
void writeWaveNetDeclaringRate(const juce::File& file, double rate)
{
    const juce::String standard =
        juce::File(juce::String(VANTREL_TEST_DATA_DIR) + "/wavenet-standard.nam").loadFileAsString();
    file.replaceWithText("{\"sample_rate\": " + juce::String(rate) + ", " +
                         standard.fromFirstOccurrenceOf("{", false, false));
}

// A processor at the device rate playing only the model (gate, EQ and cabinet off).
std::unique_ptr<ZelvoNAMAudioProcessor> modelPlayer(double rate, const juce::String& modelPath, bool matchRate)
{
    auto player = std::make_unique<ZelvoNAMAudioProcessor>();
    player->prepareToPlay(rate, blockSize);
    vantrel::test::setPlainValue(*player->getParameterTree(), ParameterIds::noiseGateActive, 0.0f);
    vantrel::test::setPlainValue(*player->getParameterTree(), ParameterIds::irActive, 0.0f);
    ModelOptions options;
    options.matchSampleRate = matchRate;
    player->getModelSettings().setForThisInstance(options);
    player->setRequestedModelFile(modelPath);
    EXPECT_TRUE(player->waitForPendingLoads(10s));
    EXPECT_TRUE(player->getModelError().isEmpty()) << player->getModelError();
    return player;
}

// Channel 0 of the player's output for `blocks` blocks of the pluck.
std::vector<float> playPluck(ZelvoNAMAudioProcessor& player, int blocks)
{
    std::vector<float> output;
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample(0, i, pluck(b * blockSize + i));
        buffer.copyFrom(1, 0, buffer, 0, 0, blockSize);
        player.processBlock(buffer, midi);
        output.insert(output.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
    }
    return output;
}

// The model on its own, as the chain ran it before any model option existed.
std::vector<float> playPluckDirectly(const juce::String& modelPath, double rate, int blocks)
{
    auto model = nam::load_model(modelPath.toStdString());
    model->Reset(rate, blockSize);
    std::vector<float> input(blockSize), output;
    std::vector<float> block(blockSize);
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < blockSize; ++i)
            input[static_cast<size_t>(i)] = pluck(b * blockSize + i);
        const float* in = input.data();
        float* out = block.data();
        model->process(&in, &out, blockSize);
        for (const float sample : block)
            output.push_back(std::clamp(sample, -2.0f, 2.0f));
    }
    return output;
}

}  // namespace

TEST_F(ChainFixture, WithoutRateMatchingOrANeedForItTheModelPlaysExactlyAsBefore)
{
    writeWaveNetDeclaringRate(file("wavenet-48k.nam"), 48000.0);
    file("linear-48k.nam").replaceWithText(R"({"version": "0.5.0", "architecture": "Linear",
        "config": {"receptive_field": 3, "bias": false}, "weights": [0.5, -0.25, 0.125], "sample_rate": 48000})");
    struct Case {
        const char* what;
        juce::String model;
        double deviceRate;
        bool matchRate;
    };
    const Case cases[] = {
        {"matching off", path("wavenet-48k.nam"), 44100.0, false},
        {"device at the model's rate", path("wavenet-48k.nam"), 48000.0, true},
        {"no declared rate", juce::String(VANTREL_TEST_DATA_DIR) + "/wavenet-standard.nam", 44100.0, true},
        {"linear model, which resamples itself", path("linear-48k.nam"), 44100.0, true},
    };
    for (const Case& c : cases) {
        auto player = modelPlayer(c.deviceRate, c.model, c.matchRate);
        EXPECT_EQ(playPluck(*player, 12), playPluckDirectly(c.model, c.deviceRate, 12)) << c.what;
        EXPECT_EQ(player->getModelLatencySamples(), 0) << c.what;
        EXPECT_EQ(player->getLatencySamples(), 0) << c.what;
    }
}

TEST_F(ChainFixture, RateMatchingFollowsItsSwitchWhilePlayingAndReportsItsLatency)
{
    writeWaveNetDeclaringRate(file("wavenet-48k.nam"), 48000.0);
    auto player = modelPlayer(44100.0, path("wavenet-48k.nam"), false);
    playPluck(*player, 2);
    EXPECT_EQ(player->getModelLatencySamples(), 0);

    ModelOptions options;
    options.matchSampleRate = true;
    player->getModelSettings().setForThisInstance(options);
    ASSERT_TRUE(player->waitForPendingLoads(10s));
    playPluck(*player, 1);
    const int converterDelay = ResamplingFilter::design(44100.0, 48000.0).roundTripDelay;
    EXPECT_EQ(player->getModelLatencySamples(), converterDelay);
    EXPECT_EQ(player->getLoadedModelPath(), path("wavenet-48k.nam"));
    // The host hears of it on the message thread, at the latest when it prepares again.
    player->prepareToPlay(44100.0, blockSize);
    EXPECT_EQ(player->getLatencySamples(), converterDelay);
    // At the model's own rate nothing is converted.
    player->prepareToPlay(48000.0, blockSize);
    EXPECT_EQ(player->getLatencySamples(), 0);
    player->prepareToPlay(44100.0, blockSize);

    options.matchSampleRate = false;
    player->getModelSettings().setForThisInstance(options);
    ASSERT_TRUE(player->waitForPendingLoads(10s));
    playPluck(*player, 1);
    EXPECT_EQ(player->getModelLatencySamples(), 0);
}

TEST_F(ChainFixture, RateMatchedBlocksNeitherAllocateNorFree)
{
    VANTREL_SKIP_WITHOUT_ALLOCATION_COUNTING();
    writeWaveNetDeclaringRate(file("wavenet-48k.nam"), 48000.0);
    auto player = modelPlayer(44100.0, path("wavenet-48k.nam"), true);
    vantrel::test::setPlainValue(*player->getParameterTree(), ParameterIds::noiseGateActive, 1.0f);
    playPluck(*player, 4);
    ASSERT_GT(player->getModelLatencySamples(), 0);

    juce::AudioBuffer<float> storage(2, blockSize);
    juce::MidiBuffer midi;
    size_t allocations = 0, frees = 0;
    for (int i = 0; i < 200; ++i) {
        // Odd block lengths move the converters through all their phases.
        juce::AudioBuffer<float> buffer(storage.getArrayOfWritePointers(), 2, i % 5 == 0 ? 1 + i % 97 : blockSize);
        for (int s = 0; s < buffer.getNumSamples(); ++s)
            buffer.setSample(0, s, pluck(i * blockSize + s));
        vantrel::test::AllocationCounter counter;
        player->processBlock(buffer, midi);
        allocations += counter.count();
        frees += counter.freeCount();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frees, 0u);
}

TEST_F(ChainFixture, LoudnessAndCalibrationScaleAroundTheModel)
{
    // A half-gain model captured at 12 dBu for 0 dBFS and 6 dB louder than the reference.
    file("declared.nam").replaceWithText(R"({"version": "0.5.0", "architecture": "Linear",
        "config": {"receptive_field": 1, "bias": false}, "weights": [0.5],
        "metadata": {"loudness": -12.0, "input_level_dbu": 12.0}})");
    loadModel("declared.nam");
    EXPECT_NEAR(block(0.1f, 0.1f).getSample(0, 100), 0.05f, 1e-7f);

    ModelOptions options;
    options.normaliseLoudness = true;
    options.calibrateInput = true;
    options.interfaceLevelDbu = 18.0;  // 6 dB hotter than the capture's interface
    processor->getModelSettings().setForThisInstance(options);
    block(0.1f, 0.1f);  // the gains ramp in over one block
    const float both = block(0.1f, 0.1f).getSample(0, 100);
    EXPECT_NEAR(both, 0.05f * 1.9953f * 0.5012f, 1e-5f);

    options.normaliseLoudness = false;
    processor->getModelSettings().setForThisInstance(options);
    block(0.1f, 0.1f);
    EXPECT_NEAR(block(0.1f, 0.1f).getSample(1, 100), 0.05f * 1.9953f, 1e-5f);
}
