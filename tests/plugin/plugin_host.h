#pragma once
// The project's own plug-in host for tests: the framework's LV2 and VST3 hosting, pointed at the
// bundles this build made. It scans a bundle as a host would, creates instances, plays a track
// through one in blocks of changing size, and renders the same track with vantrel-render.
// Message thread: the test's main thread, with the framework initialised.
#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::test {

enum class PluginFormat { lv2, vst3 };

std::string formatName(PluginFormat format);

// What the chain plays: the files and every parameter, as the plug-in's state and as the
// renderer's command line say it.
struct ChainSettings {
    juce::File model;
    juce::File cabinet;
    std::map<std::string, float> parameters;  // parameter id to plain value (switches 0 or 1)

    // The plug-in's state object, as the program saves it.
    juce::MemoryBlock state() const;
    // The same settings as vantrel-render options.
    std::string renderOptions() const;
};

// What a host built on the framework keeps in its session for an instance whose plug-in state
// is pluginState: for VST3 the component's state in the framework's XML record, for LV2 a
// state in Turtle whose state string is the plug-in's state in Base64, as lilv writes it.
juce::MemoryBlock sessionState(PluginFormat format, const juce::MemoryBlock& pluginState);

class PluginHost {
public:
    PluginHost();

    // The built plug-in's description, from a scan of its bundle (once per format); null when
    // the scan found none.
    const juce::PluginDescription* scan(PluginFormat format);
    // A new instance with the given main bus layout, prepared for the rate and block size; null
    // (and the reason in error) when it cannot be made.
    std::unique_ptr<juce::AudioPluginInstance> create(PluginFormat format, double sampleRate, int maximumBlockSize,
                                                      const juce::AudioProcessor::BusesLayout& layout,
                                                      juce::String& error);

private:
    juce::AudioPluginFormatManager formats;
    std::map<PluginFormat, juce::PluginDescription> scanned;
};

// Blocks of 32, 64, ... 1024 frames in turn, then one last, shorter block for what remains.
std::vector<int> changingBlockSizes(int totalFrames);
// Blocks of one size, then one last, shorter block for what remains.
std::vector<int> steadyBlockSizes(int totalFrames, int size);

struct Played {
    std::vector<std::vector<float>> channels;  // one per output channel, as long as the track
    // Heap allocations and frees on this thread while the instance processed the blocks after
    // the first.
    std::size_t allocationsAfterFirstBlock = 0;
    std::size_t freesAfterFirstBlock = 0;
};

// Plays the mono track through the instance in blocks of the given sizes (which add up to the
// track's length), on the first inputsCarrying input channels, the others silent.
Played playThrough(juce::AudioPluginInstance& instance, const std::vector<float>& track, int inputsCarrying,
                   const std::vector<int>& blockSizes);

// Runs vantrel-render over the track (written to folder at the rate) with the settings and
// the largest block size; its output, or nothing when it failed (its messages in folder/render.log).
std::vector<float> renderWithVantrelRender(const std::vector<float>& track, double sampleRate,
                                           const ChainSettings& settings, const juce::File& folder);

}  // namespace vantrel::test
