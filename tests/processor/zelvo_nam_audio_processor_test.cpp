// Amp-model processor: level law and ramps, clipping, state format, the shared data lock's file,
// and no allocation per block.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "processor/level_control.h"
#include "processor/parameter_table.h"
#include "processor/zelvo_nam_audio_processor.h"
#include "tests/processor/isolated_settings_folder.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/parameters.h"

namespace {

constexpr int blockSize = 64;

struct ProcessorFixture : ::testing::Test {
    vantrel::test::IsolatedSettingsFolder settingsFolder;
    juce::ScopedJuceInitialiser_GUI juce;
    ZelvoNAMAudioProcessor processor;
    juce::MidiBuffer midi;

    // Every fixture test plays into a processor prepared at 48 kHz with 64-sample blocks, so 10 ms
    // is 480 samples, and a level change ramps across exactly one block.
    ProcessorFixture() { processor.prepareToPlay(48000.0, blockSize); }

    // Values are in the parameter's own units, as the tests use them: 6.0f on input means +6 dB
    // and is compared against levelGainFor(6.0f).
    void setPlain(const char* id, float value)
    {
        vantrel::test::setPlainValue(*processor.getParameterTree(), id, value);
    }

    // A stereo block holding the same constant on both channels.
    static juce::AudioBuffer<float> constantBlock(float value)
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(channel), value, blockSize);
        return buffer;
    }

    // Serialises the processor's state and reads it back as text, so tests can search it for
    // member names, compare two states exactly, or parse it as JSON.
    juce::String stateText()
    {
        juce::MemoryBlock state;
        processor.getStateInformation(state);
        return state.toString();
    }
};

TEST(LevelGain, FollowsTheDecibelLaw)
{
    // -20 dB gives 0.1, +20 dB gives 10, and +6 dB gives 10^(6/20) = 1.9952623. At -100 dB the law
    // would give 1e-5, which lies outside the 1e-6 tolerance of 0, so the bottom of the range must
    // map to exact silence.
    const std::pair<float, float> cases[] = {
        {-20.0f, 0.1f}, {20.0f, 10.0f}, {0.0f, 1.0f}, {6.0f, 1.9952623f}, {-100.0f, 0.0f}};
    for (const auto& [decibels, gain] : cases)
        EXPECT_NEAR(ZelvoDSP::levelGainFor(decibels), gain, 1e-6f) << decibels;
}

TEST_F(ProcessorFixture, InputLevelChangeRampsAcrossOneBlockThenHolds)
{
    auto first = constantBlock(0.5f);
    processor.processBlock(first, midi);
    // At the default 0 dB the first block passes 0.5 through unchanged.
    EXPECT_FLOAT_EQ(first.getSample(0, blockSize - 1), 0.5f);

    setPlain(ParameterIds::input, 6.0f);
    auto ramped = constantBlock(0.5f);
    processor.processBlock(ramped, midi);
    const float target = ZelvoDSP::levelGainFor(6.0f);
    for (int i = 0; i < blockSize; ++i) {
        // The gain steps linearly from 1 at sample 0 towards the target and falls short of it by
        // one step at sample 63. At i = 32, for example, the sample is 0.5 × (1 + 0.9952623 × 0.5)
        // ≈ 0.7488.
        const float expected = 0.5f * (1.0f + (target - 1.0f) * (float) i / blockSize);
        ASSERT_NEAR(ramped.getSample(0, i), expected, 1e-6f) << i;
        ASSERT_EQ(ramped.getSample(1, i), ramped.getSample(0, i)) << i;
    }

    auto steady = constantBlock(0.5f);
    processor.processBlock(steady, midi);
    // The block after the ramp holds the full gain: 0.5 × 1.9952623 ≈ 0.9976.
    for (int i = 0; i < blockSize; ++i)
        ASSERT_NEAR(steady.getSample(0, i), 0.5f * target, 1e-6f) << i;
}

TEST_F(ProcessorFixture, ClipsBetweenTheLevelsAndScalesOutput)
{
    // Judging by the expected values, the clip sits at ±2. Input 0.5 at +20 dB becomes 5 and clips
    // to 2. Input 3 clips to 2, then the -20 dB output leaves 0.2. Input 0.1 at +20 dB gives 1,
    // which is under the clip, and -20 dB then gives 0.1.
    const struct {
        float input, inputDb, outputDb, expected;
    } cases[] = {
        {3.0f, 0.0f, 0.0f, 2.0f},    {-3.0f, 0.0f, 0.0f, -2.0f},
        {0.5f, 20.0f, 0.0f, 2.0f},  // the clip sits after the input level
        {3.0f, 0.0f, -20.0f, 0.2f},  // and before the output level
        {0.1f, 20.0f, -20.0f, 0.1f},
    };
    for (const auto& c : cases) {
        setPlain(ParameterIds::input, c.inputDb);
        setPlain(ParameterIds::output, c.outputDb);
        // The first block takes the one-block ramp to the new levels, so the second block is
        // measured at steady gains.
        auto settle = constantBlock(c.input);
        processor.processBlock(settle, midi);

        auto block = constantBlock(c.input);
        processor.processBlock(block, midi);
        EXPECT_NEAR(block.getSample(0, 10), c.expected, 1e-6f) << c.input << " at " << c.inputDb << " dB";
        EXPECT_EQ(block.getSample(1, 10), block.getSample(0, 10));
    }
}

TEST_F(ProcessorFixture, ThresholdReadsMinusInfinityAtTheBottom)
{
    auto* threshold = processor.getParameterTree()->getParameter(ParameterIds::threshold);
    // The bottom of the normalised range reads as "-INF" rather than a number.
    EXPECT_EQ(threshold->getText(0.0f, 10), "-INF");
    EXPECT_EQ(threshold->getText(threshold->convertTo0to1(-80.0f), 10), "-80.0");
}

TEST_F(ProcessorFixture, StateListsPresetMembersFirstThenEveryParameter)
{
    const auto text = stateText();
    int previous = -1;
    // indexOf returns -1 for a missing member and previous starts at -1, so a missing or
    // out-of-order member fails ASSERT_GT.
    for (const char* member : {"\"presetName\"", "\"userPreset\"", "\"modifiedPreset\""}) {
        const int position = text.indexOf(member);
        ASSERT_GT(position, previous) << member << " in " << text;
        previous = position;
    }
    // Every parameter of the tree; bypass lives outside it, as the host's own.
    for (const auto& definition : parameterTable) {
        const juce::String id = definition.id;
        EXPECT_GT(text.indexOf("\"" + id + "\""), previous) << id << " in " << text;
    }
    EXPECT_FALSE(text.contains("\"bypass\""));
    // The newline shows the state is written across several lines rather than as one line of JSON.
    EXPECT_TRUE(text.containsChar('\n'));
    const auto parsed = juce::JSON::parse(text);
    EXPECT_EQ(parsed["presetName"].toString(), "default");
    EXPECT_FALSE((bool) parsed["userPreset"]);
    EXPECT_FLOAT_EQ((float) parsed[ParameterIds::threshold], -80.0f);
}

TEST_F(ProcessorFixture, StateRoundTripsAndToleratesReorderedOrMissingMembers)
{
    // Values away from the defaults, so a round trip that dropped them would show.
    setPlain(ParameterIds::input, 4.5f);
    setPlain(ParameterIds::treble, -7.0f);
    setPlain(ParameterIds::eqActive, 1.0f);
    const auto saved = stateText();

    ZelvoNAMAudioProcessor restored;
    restored.setStateInformation(saved.toRawUTF8(), (int) saved.getNumBytesAsUTF8());
    // State restored into a second processor must be written back byte for byte as the original,
    // member order included.
    EXPECT_EQ(stateText(), [&] {
        juce::MemoryBlock state;
        restored.getStateInformation(state);
        return state.toString();
    }());

    // The members come in a different order, and most parameters are absent.
    const juce::String partial = R"({"treble": 3.0, "presetName": "x", "input": -2.0})";
    restored.setStateInformation(partial.toRawUTF8(), (int) partial.getNumBytesAsUTF8());
    auto& tree = *restored.getParameterTree();
    EXPECT_FLOAT_EQ(tree.getRawParameterValue(ParameterIds::input)->load(), -2.0f);
    EXPECT_FLOAT_EQ(tree.getRawParameterValue(ParameterIds::treble)->load(), 3.0f);
    // A member left out takes its default, and the state written next (as a preset is) says so:
    // it once read 0 for every parameter the restored state did not name.
    const auto written = juce::JSON::parse([&] {
        juce::MemoryBlock state;
        restored.getStateInformation(state);
        return state.toString();
    }());
    for (const char* id :
         {ParameterIds::threshold, ParameterIds::noiseGateActive, ParameterIds::irActive, ParameterIds::eqActive}) {
        auto* parameter = tree.getParameter(id);
        // getDefaultValue is normalised to 0..1, so it is converted to plain units before
        // comparing it with the raw value and the written JSON.
        const float defaultValue = parameter->convertFrom0to1(parameter->getDefaultValue());
        EXPECT_FLOAT_EQ(tree.getRawParameterValue(id)->load(), defaultValue) << id;
        EXPECT_FLOAT_EQ((float) written[id], defaultValue) << id;
    }
}

TEST_F(ProcessorFixture, NonObjectOrTooDeepStateIsIgnored)
{
    setPlain(ParameterIds::input, 4.5f);
    const auto before = stateText();
    // The cases are an array at top level, text that is not JSON, a bare number, and an object
    // that opens 100000 nested arrays after a valid "input". Even that last one must leave input
    // at 4.5, so nothing from a rejected state is applied in part.
    const juce::String texts[] = {"[{\"input\": -10}]", "not json", "12",
                                  "{\"input\": -10, \"x\": " + juce::String::repeatedString("[", 100000)};
    for (const auto& text : texts) {
        processor.setStateInformation(text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
        EXPECT_EQ(stateText(), before) << text;
    }
}

TEST_F(ProcessorFixture, SharedFilesAreLockedThroughAFileOfTheUsersOwnInTheRuntimeFolder)
{
    // The hold takes the shared data lock for its lifetime; the lock file must exist while it is
    // held.
    const ZelvoSystem::SharedDataLock::ScopedHold hold(&processor.getSharedDataLock());
    EXPECT_TRUE(hold.isLocked());
    struct stat info { };
    const auto lockFile = settingsFolder.root.getChildFile("Vantrel.lock");
    // lstat rather than stat, so a symbolic link at that path is examined as itself and fails the
    // regular-file check.
    ASSERT_EQ(::lstat(lockFile.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // Mode 0600: only the owning user may read or write the lock file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ProcessorFixture, SteadyStateBlocksAllocateNothing)
{
    VANTREL_SKIP_WITHOUT_ALLOCATION_COUNTING();
    auto block = constantBlock(0.25f);
    processor.processBlock(block, midi);
    // The output change is made before counting starts, so the first counted block also carries a
    // level ramp, and that ramp must not allocate either.
    setPlain(ParameterIds::output, -3.0f);

    vantrel::test::AllocationCounter counter;
    for (int i = 0; i < 50; ++i)
        processor.processBlock(block, midi);
    // Both allocations and frees must be zero; reusing a freed buffer would still show as a free.
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(counter.freeCount(), 0u);
}

TEST_F(ProcessorFixture, TheTunerAndTheInputMeterReadTheGuitarAsItArrivesTheOutputMeterWhatLeaves)
{
    // Input at -20 dB gives a gain of 0.1; the output is raised by 6 dB.
    setPlain(ParameterIds::input, -20.0f);
    setPlain(ParameterIds::output, 6.0f);
    juce::AudioBuffer<float> block(2, blockSize);
    for (int i = 0; i < blockSize; ++i) {
        block.setSample(0, i, 0.5f * std::sin(0.1f * (float) i));
        // The tuner and the input meter read channel 0 only. The output meter's expected 0.9 × 0.1
        // × 1.9953 ≈ 0.180 comes from channel 1, the loudest channel leaving, since getMagnitude
        // spans every channel.
        block.setSample(1, i, 0.9f);  // the other input feeds nothing the meter shows
    }
    const juce::AudioBuffer<float> arriving(block);
    // The first block ramps to the new levels; the meters start afresh after it.
    processor.processBlock(block, midi);
    // Re-preparing clears the meters and the tap, and the second block must then play at the set
    // levels without a ramp, as the output expectation below requires.
    processor.prepareToPlay(48000.0, blockSize);
    block = arriving;
    processor.processBlock(block, midi);

    std::vector<float> tapped(blockSize);
    ASSERT_TRUE(processor.getTunerInput().copyLatest(tapped.data(), blockSize));
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ(tapped[(size_t) i], arriving.getSample(0, i)) << i;
    EXPECT_FLOAT_EQ(processor.getInputMeter().getLevel(), arriving.getMagnitude(0, 0, blockSize));
    EXPECT_FLOAT_EQ(processor.getOutputMeter().getLevel(), block.getMagnitude(0, blockSize));
    EXPECT_NEAR(processor.getOutputMeter().getLevel(), 0.9f * 0.1f * ZelvoDSP::levelGainFor(6.0f), 1e-4f);
    // The tap takes its sample rate from prepareToPlay.
    EXPECT_EQ(processor.getTunerInput().getSampleRate(), 48000.0);
}

TEST_F(ProcessorFixture, TheOpenTunerMutesTheOutputWithoutAClickUnlessTurnedOff)
{
    VANTREL_SKIP_WITHOUT_ALLOCATION_COUNTING();
    EXPECT_FALSE(processor.isTunerActive());
    EXPECT_TRUE(processor.getTunerMutesOutput()) << "muting is the default";
    auto block = constantBlock(0.5f);
    processor.processBlock(block, midi);

    // 10 ms down to silence, over the first 480 samples.
    processor.setTunerActive(true);
    // Ten blocks of 64 are 640 samples, enough to cover the 480-sample fade and a stretch of
    // silence after it.
    std::vector<juce::AudioBuffer<float>> blocks(10, constantBlock(0.5f));
    {
        vantrel::test::AllocationCounter counter;
        for (auto& played : blocks)
            processor.processBlock(played, midi);
        EXPECT_EQ(counter.count(), 0u);
        EXPECT_EQ(counter.freeCount(), 0u);
    }
    std::vector<float> heard;
    for (const auto& played : blocks)
        heard.insert(heard.end(), played.getReadPointer(1), played.getReadPointer(1) + blockSize);
    for (size_t i = 1; i < heard.size(); ++i)
        ASSERT_LE(heard[i], heard[i - 1]) << "falls smoothly, sample " << i;
    // Sample 470 is still sounding and from 480 on the output is exactly zero: 0.010 s × 48000 =
    // 480.
    EXPECT_GT(heard[470], 0.0f);
    for (size_t i = 480; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], 0.0f) << i;

    // Turned off, the choice is stored and the open tuner lets the sound through again.
    processor.setTunerMutesOutput(false);
    // The choice is written to the process-wide settings store under "TunerMutesOutput".
    EXPECT_FALSE(processor.getSettings()->getBoolValue("TunerMutesOutput", true));
    // Ten blocks leave time for any fade back up to finish before the last sample is checked at
    // 0.5.
    for (int i = 0; i < 10; ++i) {
        block = constantBlock(0.5f);
        processor.processBlock(block, midi);
    }
    EXPECT_EQ(block.getSample(0, blockSize - 1), 0.5f);
    EXPECT_TRUE(processor.isTunerActive());

    // A processor made later takes the stored choice.
    ZelvoNAMAudioProcessor another;
    // A processor built afterwards reads the stored choice rather than the default.
    EXPECT_FALSE(another.getTunerMutesOutput());
}

TEST_F(ProcessorFixture, CpuLoadIsPublishedAfterABlock)
{
    // Nothing is published before the first block.
    EXPECT_EQ(processor.getCpuLoad(), 0.0f);
    auto block = constantBlock(0.25f);
    processor.processBlock(block, midi);
    EXPECT_GT(processor.getCpuLoad(), 0.0f);
    EXPECT_GE(processor.getCpuPeakLoad(), processor.getCpuLoad());
}

TEST_F(ProcessorFixture, CpuLoadIsReadWhileTheAudioThreadWritesIt)
{
    // The toolbar's timer reads the figures while blocks run; scripts/tsan.sh reports a race here.
    std::atomic<bool> blocksDone {false};
    float highest = 0.0f;
    // Stands in for a reader on another thread while this thread runs blocks; a data race here
    // would show under a thread sanitiser.
    std::thread toolbarTimer([&] {
        const auto read = [&] { highest = std::max({highest, processor.getCpuLoad(), processor.getCpuPeakLoad()}); };
        while (!blocksDone.load())
            read();
        read();  // at least once after the last block, however the threads were scheduled
    });
    auto block = constantBlock(0.25f);
    for (int i = 0; i < 200; ++i)
        processor.processBlock(block, midi);
    blocksDone = true;
    toolbarTimer.join();
    EXPECT_GT(highest, 0.0f);
    EXPECT_TRUE(std::isfinite(highest));
}

// A processor whose block times the test chooses.
struct ProcessorWithKnownBlockTimes : ZelvoNAMAudioProcessor {
    using BaseAudioProcessor::recordCpuLoad;
};

// The load is a block's processing time over its length, averaged with a half-second time
// constant whatever the block size; the peak follows a higher block at once and decays with a
// two-second time constant.
TEST(ProcessorCpuLoad, AveragesAndHoldsThePeakOverKnownBlockTimes)
{
    vantrel::test::IsolatedSettingsFolder settingsFolder;
    juce::ScopedJuceInitialiser_GUI juce;
    constexpr double rate = 48000.0;
    for (const int samples : {64, 480, 2048}) {
        ProcessorWithKnownBlockTimes processor;
        const double length = samples / rate;
        // Blocks at one load for about the given time; returns the time they covered.
        const auto run = [&](double load, double seconds) {
            // The block count is rounded, so the time covered is blocks × length rather than the
            // exact request. With 2048 samples a block lasts 0.042667 s, and 0.5 s becomes 12
            // blocks, or 0.512 s.
            const int blocks = static_cast<int>(std::lround(seconds / length));
            for (int i = 0; i < blocks; ++i)
                processor.recordCpuLoad(load * length, samples, rate);
            return blocks * length;
        };

        const double busy = run(1.0, 0.5);
        // A load held at 1 approaches it as 1 − e^(−t/0.5). For the 0.512 s above this is 1 −
        // e^(−1.024) ≈ 0.641.
        const double average = 1.0 - std::exp(-2.0 * busy);
        EXPECT_NEAR(processor.getCpuLoad(), average, 1e-4) << samples;
        EXPECT_NEAR(processor.getCpuPeakLoad(), 1.0, 1e-6) << samples;

        processor.recordCpuLoad(3.0 * length, samples, rate);  // one block three times too slow
        // One block pulls the average towards 3 by 1 − e^(−2 × length). For 64 samples the length
        // is 1.333 ms, which gives a factor of about 0.00266.
        const double afterSlowBlock = average + (3.0 - average) * (1.0 - std::exp(-2.0 * length));
        EXPECT_NEAR(processor.getCpuLoad(), afterSlowBlock, 1e-4) << samples;
        EXPECT_NEAR(processor.getCpuPeakLoad(), 3.0, 1e-6) << samples;

        const double idle = run(0.0, 1.0);
        EXPECT_NEAR(processor.getCpuLoad(), afterSlowBlock * std::exp(-2.0 * idle), 1e-4) << samples;
        // The peak decays as e^(−t/2), so after about 1 s at zero load it is near 3 × 0.607.
        EXPECT_NEAR(processor.getCpuPeakLoad(), 3.0 * std::exp(-0.5 * idle), 1e-4) << samples;
    }
}

TEST(ProcessorLayouts, AcceptsMonoAndStereoButNotStereoIntoMono)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const struct {
        juce::AudioChannelSet input, output;
        bool accepted;
    } cases[] = {{stereo, stereo, true},
                 {mono, mono, true},
                 {mono, stereo, true},
                 {stereo, mono, false},
                 {juce::AudioChannelSet::create5point1(), stereo, false}};

    vantrel::test::IsolatedSettingsFolder settingsFolder;
    juce::ScopedJuceInitialiser_GUI juce;
    ZelvoNAMAudioProcessor processor;
    for (const auto& c : cases) {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(c.input);
        layout.outputBuses.add(c.output);
        // Mono in to stereo out is accepted, while stereo folded to mono and any other channel
        // set, such as 5.1, are refused.
        EXPECT_EQ(processor.checkBusesLayoutSupported(layout), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

}  // namespace

TEST_F(ProcessorFixture, EditorComesFromTheInstalledFactoryOnly)
{
    EXPECT_FALSE(processor.hasEditor());
    // With no factory installed, there is no editor and createEditor returns null.
    EXPECT_EQ(processor.createEditor(), nullptr);

    ZelvoNAMAudioProcessor* askedBy = nullptr;
    // The factory is set through the class, so it applies to every processor. The lambda records
    // which processor asked and returns a new generic editor, which the caller owns.
    ZelvoNAMAudioProcessor::setEditorFactory([&askedBy](ZelvoNAMAudioProcessor& owner) {
        askedBy = &owner;
        return new juce::GenericAudioProcessorEditor(owner);
    });
    EXPECT_TRUE(processor.hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    EXPECT_NE(editor, nullptr);
    EXPECT_EQ(askedBy, &processor);
    editor = nullptr;
    // Clearing the factory keeps later tests from seeing an editor installed here.
    ZelvoNAMAudioProcessor::setEditorFactory(nullptr);
    EXPECT_FALSE(processor.hasEditor());
}
