#pragma once
// The product's audio processor: stereo (or mono) in and out, nine parameters, and the
// per-block frame of the signal chain: input level, clip to ±2, the model stages, output
// level, CPU load.
// Message thread: construction, state, prepareToPlay/releaseResources. Audio thread:
// processBlock, which once prepareToPlay has run neither allocates, frees, throws nor waits,
// and plays a block longer than prepared as prepared-size pieces.
#include <chrono>
#include <functional>

#include "presets/factory_content.h"
#include "processor/amp_chain.h"
#include "processor/base_audio_processor.h"
#include "processor/bypass_crossfade.h"
#include "processor/latency_reporter.h"
#include "processor/midi_control.h"
#include "processor/model_settings.h"
#include "processor/parameter_table.h"
#include "processor/peak_meter.h"
#include "processor/sample_tap.h"

class ZelvoNAMAudioProcessor : public BaseAudioProcessor {
public:
    ZelvoNAMAudioProcessor();
    ~ZelvoNAMAudioProcessor() override;

    const juce::String getName() const override { return "Vantrel"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    // The editor lives above the processor: the plug-in factory (createPluginFilter) installs a
    // factory for it. Without one (tools, tests of the processor alone) there is no editor.
    using EditorFactory = std::function<juce::AudioProcessorEditor*(ZelvoNAMAudioProcessor&)>;
    static void setEditorFactory(EditorFactory factory);
    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept override;
    using BaseAudioProcessor::processBlock;

    std::pair<const FactoryPreset*, int> getFactoryPresets() override { return {nullptr, 0}; }

    // Model and impulse-response files. Requests are message-thread calls; the files load on a
    // background thread and the audio thread swaps them in at the start of a block.
    void setRequestedModelFile(const juce::String& path) { chain.setRequestedModelFile(path); }
    void setRequestedIRFile(const juce::String& path) { chain.setRequestedIRFile(path); }
    juce::String getLoadedModelPath() const { return chain.getLoadedModelPath(); }
    juce::String getLoadedIRPath() const { return chain.getLoadedIRPath(); }
    // The files chosen, which may still be loading; what presets and the saved state record.
    juce::String getRequestedModelPath() const { return chain.getRequestedModelPath(); }
    juce::String getRequestedIRPath() const { return chain.getRequestedIRPath(); }
    // The latest request's path and why it failed to load, empty when it did not.
    juce::String getFailedModelPath() const { return chain.getFailedModelPath(); }
    juce::String getFailedIRPath() const { return chain.getFailedIRPath(); }
    juce::String getModelError() const { return chain.getModelError(); }
    juce::String getIRError() const { return chain.getIRError(); }
    void setFileChangeCallback(std::function<void()> callback) { chain.setFileChangeCallback(std::move(callback)); }
    // Waits until requested files are built or have failed; the next block plays them.
    bool waitForPendingLoads(std::chrono::milliseconds timeout) const { return chain.waitForPendingLoads(timeout); }

    juce::StringArray getPresetExtraData() override { return chain.getPresetExtraData(); }
    void setPresetExtraData(const juce::StringArray& keysAndValues) override
    {
        chain.setPresetExtraData(keysAndValues);
    }
    void addStateProperties(juce::DynamicObject& state) override
    {
        chain.addStateProperties(state);
        modelSettings.addStateProperties(state);
    }
    void readStateProperties(juce::DynamicObject& state) override
    {
        factorySoundPending = false;
        // First, so that the model the state names is built for its options.
        modelSettings.readStateProperties(state);
        chain.readStateProperties(state);
    }
    // Requests the factory's driven amp and larger cabinet, when installed.
    void loadFirstStartContent() override;

    // Whether models play at their own rate, loudness and input level; message thread.
    ModelSettings& getModelSettings() { return modelSettings; }
    // The delay the playing model adds, in samples (also reported to the host); any thread.
    int getModelLatencySamples() const { return chain.getLatencySamples(); }

    // Passes the input through, faded; not part of presets or the saved state.
    juce::AudioParameterBool& getBypass() { return *bypassParameter; }
    // The host's bypass. The LV2 wrapper would set a bypass parameter from its "enabled" port
    // in every block and report each as a change to the host; there the port's off state comes
    // through processBlockBypassed instead, which fades the same way.
    juce::AudioParameterBool* getBypassParameter() const override
    {
        return wrapperType == wrapperType_LV2 ? nullptr : bypassParameter;
    }
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // Program changes and MIDI-bound controls; the bindings live in the settings.
    MidiControl& getMidiControl() { return *midiControl; }
    // The tuner, open or closed whoever opened it: the toolbar, its own close button, a MIDI
    // action; the editor shows it accordingly. While it is open the output is muted, unless the
    // player turned that off (kept in the settings). Any thread; the audio thread reads both.
    void setTunerActive(bool active) noexcept { tunerActive.store(active); }
    bool isTunerActive() const noexcept { return tunerActive.load(); }
    // Message thread: also stores the choice.
    void setTunerMutesOutput(bool mutes);
    bool getTunerMutesOutput() const noexcept { return tunerMutesOutput.load(); }
    // The guitar as it arrives, before the input level and the gate: what the tuner reads and
    // the input meter measures. The output meter measures what leaves.
    const SampleTap& getTunerInput() const noexcept { return tunerInput; }
    const PeakMeter& getInputMeter() const noexcept { return inputMeter; }
    const PeakMeter& getOutputMeter() const noexcept { return outputMeter; }

    // The factory sounds installed for this binary; tests and tools may point elsewhere.
    const FactoryContent& getFactoryContent() const { return factoryContent; }
    void setFactoryContent(FactoryContent content) { factoryContent = std::move(content); }

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    // The per-block frame for a block of at most the prepared size.
    void processPreparedBlock(juce::AudioBuffer<float>& buffer) noexcept;
    void bindCaches();
    void createMidiControl();
    void pollCaches() noexcept;

    FactoryContent factoryContent = FactoryContent::forThisBinary();
    // A plug-in that a host adds with no state plays the factory sound, as the program does on
    // a first start: set in a plug-in host until the host restores a state or first prepares
    // the plug-in, which then requests the factory files.
    bool factorySoundPending = wrapperType == wrapperType_LV2 || wrapperType == wrapperType_VST3;
    ParameterCaches caches;
    AmpChain chain {caches};
    // After the chain they drive.
    ModelSettings modelSettings {*getSettings(),
                                 [this](const ModelOptions& options) { chain.setModelOptions(options); }};
    LatencyReporter latencyReporter {*this, [this] { return chain.getLatencySamples(); }};

    double currentSampleRate = 44100.0;
    int maximumBlockSize = 512;

    // Owned by the frame's parameter list, beside the tree's parameters.
    juce::AudioParameterBool* bypassParameter = nullptr;
    // Audio thread: set while the host's bypass call plays a block.
    bool bypassedByHost = false;
    BypassCrossfade bypassCrossfade;
    std::unique_ptr<MidiControl> midiControl;
    SampleTap tunerInput;
    PeakMeter inputMeter;
    PeakMeter outputMeter;
    std::atomic<bool> tunerActive {false};
    std::atomic<bool> tunerMutesOutput {true};
    juce::SmoothedValue<float> tunerMuteGain {1.0f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZelvoNAMAudioProcessor)
};
