#pragma once
// The product's audio processor: stereo (or mono) in and out, nine parameters, and the
// per-block frame of the signal chain: input level, clip to ±2, the model stages, output
// level, CPU load.
// Message thread: construction, state, prepareToPlay/releaseResources. Audio thread:
// processBlock, which allocates nothing once prepareToPlay has run.
#include <vector>

#include "processor/base_audio_processor.h"
#include "processor/parameter_cache.h"

class ZelvoNAMAudioProcessor : public BaseAudioProcessor {
public:
    ZelvoNAMAudioProcessor();
    ~ZelvoNAMAudioProcessor() override;

    const juce::String getName() const override { return "Vantrel"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using BaseAudioProcessor::processBlock;

    std::pair<const FactoryPreset*, int> getFactoryPresets() override { return {nullptr, 0}; }

    // Highest magnitude a sample may leave any stage with.
    static constexpr float clipLimit = 2.0f;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void bindCaches();
    void pollCaches() noexcept;

    ZelvoSystem::FloatParameterCache inputLevel;
    ZelvoSystem::FloatParameterCache outputLevel;
    ZelvoSystem::FloatParameterCache threshold;
    ZelvoSystem::BoolParameterCache noiseGateActive;
    ZelvoSystem::BoolParameterCache eqActive;
    ZelvoSystem::BoolParameterCache irActive;
    ZelvoSystem::FloatParameterCache bass;
    ZelvoSystem::FloatParameterCache middle;
    ZelvoSystem::FloatParameterCache treble;

    double currentSampleRate = 44100.0;
    int maximumBlockSize = 512;
    // Channel pointers handed to the model stages, one per processed channel.
    std::vector<const float*> inputPointers;
    std::vector<float*> outputPointers;
    // Stage output: processed channels × maximum block size.
    juce::AudioBuffer<float> stageOutput;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZelvoNAMAudioProcessor)
};

// Plug-in factory used by the standalone holder.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
