// The built LV2 and VST3 plug-ins in the framework's own hosting: found by a scan of their
// bundles, restored from a host's state, playing what vantrel-render plays with the same
// settings at every rate and layout, without allocating, and two instances side by side.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>

#include "plugin_host.h"
#include "tests/processor/isolated_settings_folder.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/message_loop.h"

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

constexpr float leadInSeconds = 0.25f;
constexpr float toneSeconds = 0.4f;
constexpr float tailSeconds = 0.1f;
// One round of the changing block sizes, and the odd block that ends the track.
constexpr int roundOfBlocks = 32 + 64 + 128 + 256 + 512 + 1024;
constexpr int lastBlock = 77;
// Files load in the background; how long they take is no concern of these tests.
constexpr auto loadDeadline = 60s;

const juce::File testData(VANTREL_TEST_DATA_DIR);

// A plucked A string with its harmonics, after a silence longer than the cabinet's response and
// with a silent tail: a pass that follows another starts where a fresh chain starts, once the
// silence has flushed what the last pass left.
std::vector<float> pluckedTrack(double sampleRate)
{
    const int leadIn = static_cast<int>(leadInSeconds * sampleRate);
    const int tone = static_cast<int>(toneSeconds * sampleRate);
    // Whole rounds of block sizes and an odd last block.
    const int rounds = static_cast<int>(std::ceil((leadInSeconds + toneSeconds + tailSeconds) * sampleRate / roundOfBlocks));
    std::vector<float> track(static_cast<size_t>(rounds * roundOfBlocks + lastBlock), 0.0f);
    for (int n = 0; n < tone; ++n) {
        const double t = n / sampleRate;
        double sample = 0.0;
        for (int harmonic = 1; harmonic <= 6; ++harmonic)
            sample += std::sin(2.0 * juce::MathConstants<double>::pi * 110.0 * harmonic * t) / harmonic;
        track[static_cast<size_t>(leadIn + n)] = static_cast<float>(0.4 * std::exp(-6.0 * t) * sample);
    }
    return track;
}

ChainSettings everyStageOn(const juce::File& model)
{
    return {model, testData.getChildFile("cab-44k-16bit-mono.wav"),
            {{"input", 3.0f}, {"output", -2.0f}, {"threshold", -70.0f}, {"noiseGateActive", 1.0f},
             {"eqActive", 1.0f}, {"bass", 4.0f}, {"middle", -3.0f}, {"treble", 2.5f}, {"irActive", 1.0f}}};
}

float peakOf(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float sample : samples)
        peak = std::max(peak, std::abs(sample));
    return peak;
}

// Largest difference from the rendered track past the lead-in, as a share of the rendered peak.
double distance(const std::vector<float>& played, const std::vector<float>& rendered, int from)
{
    double worst = 0.0;
    for (size_t n = static_cast<size_t>(from); n < rendered.size(); ++n)
        worst = std::max(worst, static_cast<double>(std::abs(played[n] - rendered[n])));
    return worst / std::max(peakOf(rendered), 1e-9f);
}

constexpr double tolerance = 1e-6;
constexpr int steadyBlock = 256;

// What the framework's own wrapper (Debian's 7.0.5) allocates and frees in each block, whatever
// the plug-in does: the VST3 wrapper copies a channel map per block; the LV2 wrapper nothing at
// a steady block size (it reallocates its buffer when a block is longer than the one before, so
// allocations are counted at a steady size). Anything more is the plug-in's own.
std::size_t frameworkAllocationsPerBlock(PluginFormat format)
{
    return format == PluginFormat::vst3 ? 1 : 0;
}

class HostedPlugin : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        settings = std::make_unique<IsolatedSettingsFolder>();
        // The plug-in never reaches out: its update check would go to a loopback port.
        settings->settingsFile().getParentDirectory().createDirectory();
        settings->settingsFile().replaceWithText(
            R"({"ServiceURL": "http://127.0.0.1:9", "InternetProbeURLs": "http://127.0.0.1:9"})");
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        host = std::make_unique<PluginHost>();
    }

    static void TearDownTestSuite()
    {
        host = nullptr;
        gui = nullptr;
        settings = nullptr;
    }

    // What vantrel-render makes of the track with the settings, once per rate and model.
    static const std::vector<float>& rendered(double sampleRate, const ChainSettings& chain)
    {
        auto& cached = renders[{sampleRate, chain.model.getFullPathName().toStdString()}];
        if (cached.empty()) {
            const auto folder = settings->root.getChildFile("render-" + juce::String(sampleRate) + "-" +
                                                            chain.model.getFileNameWithoutExtension());
            folder.createDirectory();
            cached = renderWithVantrelRender(pluckedTrack(sampleRate), sampleRate, chain, folder);
        }
        return cached;
    }

    static std::unique_ptr<juce::AudioPluginInstance> create(PluginFormat format, double sampleRate,
                                                             const juce::AudioChannelSet& inputBus)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(inputBus);
        layout.outputBuses.add(juce::AudioChannelSet::stereo());
        juce::String error;
        auto instance = host->create(format, sampleRate, 1024, layout, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    // Plays the track until a pass agrees with the renderer past the lead-in (the files have
    // loaded), with a generous deadline; then the pass after it is the one the test checks.
    static Played playOnceLoaded(juce::AudioPluginInstance& instance, const std::vector<float>& track,
                                 const std::vector<float>& expected, int leadIn, int inputsCarrying)
    {
        const auto deadline = std::chrono::steady_clock::now() + loadDeadline;
        const auto sizes = changingBlockSizes(static_cast<int>(track.size()));
        while (distance(playThrough(instance, track, inputsCarrying, sizes).channels.at(0), expected, leadIn) >
               tolerance) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the plug-in never played what the renderer plays";
                break;
            }
        }
        return playThrough(instance, track, inputsCarrying, sizes);
    }

    static inline std::unique_ptr<IsolatedSettingsFolder> settings;
    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    static inline std::unique_ptr<PluginHost> host;
    static inline std::map<std::pair<double, std::string>, std::vector<float>> renders;
};

TEST_F(HostedPlugin, ScansEachBundleAsAnEffectWithStereoOutput)
{
    for (const auto format : {PluginFormat::lv2, PluginFormat::vst3}) {
        SCOPED_TRACE(formatName(format));
        const auto description = host->scan(format);
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(description->name, "Vantrel");
        EXPECT_FALSE(description->isInstrument);
        EXPECT_EQ(description->numOutputChannels, 2);
    }
}

// How a host feeds the plug-in: the main input bus it asks for, and how many of its channels
// carry the track. An LV2 plug-in has a fixed set of ports, two inputs here, so a mono source
// reaches it on the first with the second silent; a VST3 host can ask for a mono bus.
struct InputCase {
    PluginFormat format;
    juce::AudioChannelSet bus;
    int channelsCarrying;
};

const InputCase inputCases[] = {
    {PluginFormat::lv2, juce::AudioChannelSet::stereo(), 1},
    {PluginFormat::lv2, juce::AudioChannelSet::stereo(), 2},
    {PluginFormat::vst3, juce::AudioChannelSet::mono(), 1},
    {PluginFormat::vst3, juce::AudioChannelSet::stereo(), 2},
};

// The state a host saved brings back the model, the cabinet and every parameter: the plug-in
// plays what the renderer plays with those settings, at every rate, from a mono or a stereo
// source, in blocks of changing size and of one size, reports no latency and allocates nothing
// once it plays; and the state it gives back restores a second instance to the same bytes.
TEST_F(HostedPlugin, PlaysWhatTheRendererPlaysFromARestoredState)
{
    const auto chain = everyStageOn(testData.getChildFile("wavenet-standard.nam"));
    for (const auto& input : inputCases) {
        for (const double sampleRate : {44100.0, 48000.0, 96000.0}) {
            SCOPED_TRACE(formatName(input.format) + " at " + std::to_string(static_cast<int>(sampleRate)) + " Hz, " +
                         input.bus.getDescription().toStdString() + " bus, " +
                         std::to_string(input.channelsCarrying) + " carrying the track");
            const auto track = pluckedTrack(sampleRate);
            const auto& expected = rendered(sampleRate, chain);
            ASSERT_EQ(expected.size(), track.size()) << "vantrel-render failed";
            const int leadIn = static_cast<int>(leadInSeconds * sampleRate);

            auto first = create(input.format, sampleRate, input.bus);
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->getLatencySamples(), 0);
            const auto session = sessionState(input.format, chain.state());
            first->setStateInformation(session.getData(), static_cast<int>(session.getSize()));
            const auto played = playOnceLoaded(*first, track, expected, leadIn, input.channelsCarrying);
            EXPECT_LE(distance(played.channels.at(0), expected, leadIn), tolerance);
            EXPECT_EQ(played.channels.at(0), played.channels.at(1)) << "both outputs carry the same signal";

            const auto steadySizes = steadyBlockSizes(static_cast<int>(track.size()), steadyBlock);
            const auto steady = playThrough(*first, track, input.channelsCarrying, steadySizes);
            EXPECT_LE(distance(steady.channels.at(0), expected, leadIn), tolerance);
            if (allocationCountingAvailable()) {
                const auto allowed = frameworkAllocationsPerBlock(input.format) * (steadySizes.size() - 1);
                EXPECT_LE(steady.allocationsAfterFirstBlock, allowed);
                EXPECT_LE(steady.freesAfterFirstBlock, allowed);
            }

            juce::MemoryBlock saved;
            first->getStateInformation(saved);
            auto second = create(input.format, sampleRate, input.bus);
            ASSERT_NE(second, nullptr);
            second->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
            juce::MemoryBlock savedAgain;
            second->getStateInformation(savedAgain);
            EXPECT_EQ(saved, savedAgain) << "the state round trip changed the bytes";
            const auto playedAgain = playOnceLoaded(*second, track, expected, leadIn, input.channelsCarrying);
            EXPECT_LE(distance(playedAgain.channels.at(0), expected, leadIn), tolerance);
        }
    }
}

// A host adds the plug-in to a track with no state: it plays the factory amp through the factory
// cabinet at its default settings.
TEST_F(HostedPlugin, WithNoStatePlaysTheFactoryAmpAndCabinet)
{
    constexpr double sampleRate = 48000.0;
    const juce::File factory(VANTREL_FACTORY_FOLDER);
    const ChainSettings factorySound {factory.getChildFile("models/Vantrel Drive.nam"),
                                      factory.getChildFile("cabinets/Vantrel 4x12.wav"), {}};
    ASSERT_TRUE(factorySound.model.existsAsFile() && factorySound.cabinet.existsAsFile());
    const auto track = pluckedTrack(sampleRate);
    const auto& expected = rendered(sampleRate, factorySound);
    ASSERT_EQ(expected.size(), track.size()) << "vantrel-render failed";
    for (const auto format : {PluginFormat::lv2, PluginFormat::vst3}) {
        SCOPED_TRACE(formatName(format));
        auto instance = create(format, sampleRate, juce::AudioChannelSet::stereo());
        ASSERT_NE(instance, nullptr);
        const int leadIn = static_cast<int>(leadInSeconds * sampleRate);
        const auto played = playOnceLoaded(*instance, track, expected, leadIn, 2);
        EXPECT_LE(distance(played.channels.at(0), expected, leadIn), tolerance);
    }
}

// The host's own bypass (VST3's bypass parameter, LV2's "enabled" port) passes the track through
// at unity on both outputs once the fade is over.
TEST_F(HostedPlugin, TheHostsBypassPassesTheTrackThrough)
{
    constexpr double sampleRate = 48000.0;
    const int fadeFrames = static_cast<int>(sampleRate / 100);
    const auto track = pluckedTrack(sampleRate);
    for (const auto format : {PluginFormat::lv2, PluginFormat::vst3}) {
        SCOPED_TRACE(formatName(format));
        auto instance = create(format, sampleRate, juce::AudioChannelSet::stereo());
        ASSERT_NE(instance, nullptr);
        // No model, and the input 6 dB up: only bypass plays the track as it is.
        const ChainSettings louder {{}, {}, {{"input", 6.0f}}};
        const auto session = sessionState(format, louder.state());
        instance->setStateInformation(session.getData(), static_cast<int>(session.getSize()));
        const auto blocks = steadyBlockSizes(static_cast<int>(track.size()), 256);
        EXPECT_NE(playThrough(*instance, track, 1, blocks).channels.at(0), track);

        auto* bypass = instance->getBypassParameter();
        ASSERT_NE(bypass, nullptr) << "the host offers no bypass";
        bypass->setValueNotifyingHost(1.0f);
        const auto played = playThrough(*instance, track, 1, blocks);
        for (const auto& channel : played.channels)
            for (size_t i = (size_t) fadeFrames; i < track.size(); ++i)
                ASSERT_EQ(channel[i], track[i]) << "frame " << i;
    }
}

// MIDI from the host reaches the plug-in: a program change chooses the user's first preset, which
// the host then sees in the plug-in's parameters.
TEST_F(HostedPlugin, AProgramChangeFromTheHostChoosesAPreset)
{
    const auto presets = settings->root.getChildFile("Documents/Zelvo engineering/Vantrel/Presets");
    ASSERT_TRUE(presets.createDirectory());
    ASSERT_TRUE(presets.getChildFile("Host Lead.preset")
                    .replaceWithText(R"({"presetName": "Host Lead", "modelFile": "", "irFile": "", "bass": 5.0})"));
    for (const auto format : {PluginFormat::lv2, PluginFormat::vst3}) {
        SCOPED_TRACE(formatName(format));
        auto instance = create(format, 48000.0, juce::AudioChannelSet::stereo());
        ASSERT_NE(instance, nullptr);
        juce::AudioProcessorParameter* bass = nullptr;
        for (auto* parameter : instance->getParameters())
            if (parameter->getName(32) == "Bass")
                bass = parameter;
        ASSERT_NE(bass, nullptr);
        ASSERT_NEAR(bass->getValue(), 0.5f, 1e-3f) << "0 dB before";

        juce::AudioBuffer<float> block(2, 256);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::programChange(1, 0), 0);
        instance->processBlock(block, midi);
        // The preset loads on the plug-in's message thread; the host hears of it in later blocks.
        juce::MidiBuffer none;
        EXPECT_TRUE(runMessageLoopUntil(
            [&] {
                block.clear();
                instance->processBlock(block, none);
                return std::abs(bass->getValue() - 0.625f) < 1e-3f;
            },
            10000))
            << "bass stayed at " << bass->getValue();
    }
}

// Two instances in one process, each with its own model, interleaved block by block as a host
// runs two tracks: each plays its own model.
TEST_F(HostedPlugin, TwoInstancesPlayTheirOwnModels)
{
    constexpr double sampleRate = 48000.0;
    const auto track = pluckedTrack(sampleRate);
    const int leadIn = static_cast<int>(leadInSeconds * sampleRate);
    const ChainSettings chains[] = {everyStageOn(testData.getChildFile("wavenet-standard.nam")),
                                    everyStageOn(testData.getChildFile("wavenet-small-crlf.nam"))};
    for (const auto format : {PluginFormat::lv2, PluginFormat::vst3}) {
        SCOPED_TRACE(formatName(format));
        std::unique_ptr<juce::AudioPluginInstance> instances[2];
        for (int i = 0; i < 2; ++i) {
            instances[i] = create(format, sampleRate, juce::AudioChannelSet::stereo());
            ASSERT_NE(instances[i], nullptr);
            const auto session = sessionState(format, chains[i].state());
            instances[i]->setStateInformation(session.getData(), static_cast<int>(session.getSize()));
        }
        const auto& expectedFirst = rendered(sampleRate, chains[0]);
        const auto& expectedSecond = rendered(sampleRate, chains[1]);
        ASSERT_FALSE(expectedFirst.empty() || expectedSecond.empty()) << "vantrel-render failed";
        ASSERT_GT(distance(expectedFirst, expectedSecond, leadIn), 0.01) << "the two models must sound different";

        const auto deadline = std::chrono::steady_clock::now() + loadDeadline;
        bool bothPlay = false;
        while (!bothPlay && std::chrono::steady_clock::now() < deadline) {
            const auto sizes = changingBlockSizes(static_cast<int>(track.size()));
            const auto first = playThrough(*instances[0], track, 2, sizes);
            const auto second = playThrough(*instances[1], track, 2, sizes);
            bothPlay = distance(first.channels[0], expectedFirst, leadIn) <= tolerance &&
                       distance(second.channels[0], expectedSecond, leadIn) <= tolerance;
        }
        ASSERT_TRUE(bothPlay) << "the instances never played their own models";

        // Block by block, in turn.
        std::vector<float> played[2] = {std::vector<float>(track.size()), std::vector<float>(track.size())};
        juce::AudioBuffer<float> buffer(2, 1024);
        juce::MidiBuffer midi;
        int start = 0;
        for (const int size : changingBlockSizes(static_cast<int>(track.size()))) {
            for (int i = 0; i < 2; ++i) {
                juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), 2, size);
                for (int c = 0; c < 2; ++c)
                    block.copyFrom(c, 0, track.data() + start, size);
                instances[i]->processBlock(block, midi);
                std::copy_n(block.getReadPointer(0), size, played[i].begin() + start);
            }
            start += size;
        }
        EXPECT_LE(distance(played[0], expectedFirst, leadIn), tolerance);
        EXPECT_LE(distance(played[1], expectedSecond, leadIn), tolerance);
    }
}

}  // namespace
}  // namespace vantrel::test
