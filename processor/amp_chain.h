#pragma once
// What the processor plays once a model is loaded: the model and impulse-response slots with
// their background loader, the noise gate before and after the model, the tone filters and
// the cabinet. The chain is mono from the model on; channel 0 goes to every output.
// Message thread: requests, state and preset hooks, prepare(). Audio thread: swapInLoaded()
// and process(), which once prepare() has run neither allocate, free, throw nor wait on a
// lock, for blocks of at most the prepared size (the processor splits longer ones).
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <vector>

#include "processor/background_loader.h"
#include "processor/filter_bank.h"
#include "processor/ir_slot.h"
#include "processor/model_settings.h"
#include "processor/model_slot.h"
#include "processor/noise_gate.h"
#include "processor/parameter_table.h"

class AmpChain {
public:
    // The caches the stages read, polled by the processor before process(); they outlive the chain.
    explicit AmpChain(const ParameterCaches& controls);

    void setRequestedModelFile(const juce::String& path);
    void setRequestedIRFile(const juce::String& path);
    juce::String getLoadedModelPath() const;
    juce::String getLoadedIRPath() const;
    // The files chosen, loaded or still loading; presets, A/B states and the saved state
    // record these, so a change made during a load is not lost.
    juce::String getRequestedModelPath() const;
    juce::String getRequestedIRPath() const;
    // The latest request's path and error when it failed to load, else empty.
    juce::String getFailedModelPath() const;
    juce::String getFailedIRPath() const;
    juce::String getModelError() const;
    juce::String getIRError() const;
    void setFileChangeCallback(std::function<void()> callback) { onFileChange = std::move(callback); }
    // Waits until both requested files are built or have failed (they are swapped in by the
    // next block). For tools and tests; false on timeout.
    bool waitForPendingLoads(std::chrono::milliseconds timeout) const;

    juce::StringArray getPresetExtraData() const;
    void setPresetExtraData(const juce::StringArray& keysAndValues);
    void addStateProperties(juce::DynamicObject& state) const;
    void readStateProperties(juce::DynamicObject& state);

    // Message thread, while the audio thread is not processing.
    void prepare(double sampleRate, int maximumBlockSize, int numChannels);

    // Audio thread, start of a block: takes a model or impulse response that finished loading.
    void swapInLoaded() noexcept;
    // Audio thread, after the caches were polled: runs the stages over the first numChannels
    // channels of a buffer of at most the prepared block size. Does nothing without a model.
    void process(juce::AudioBuffer<float>& buffer, int numChannels) noexcept;

    // Message thread: how the chain treats a model's metadata. A change of rate matching
    // builds the playing model again in the background; the gains follow in the next block.
    void setModelOptions(const ModelOptions& options);
    // Any thread: the delay the playing model adds, in samples (0 unless its rate is matched).
    int getLatencySamples() const { return playingLatency.load(std::memory_order_relaxed); }

private:
    void applyToneControls(bool onlyChanged) noexcept;
    PlaybackSettings playbackSettings() const;
    ModelOptions modelOptionsNow() const noexcept;
    void followLatencyOf(const nam::DSP* model) noexcept;

    const ParameterCaches& controls;
    ModelSlot modelSlot;
    IRSlot irSlot;
    BackgroundLoader loader {{&modelSlot, &irSlot}};  // after the slots it serves
    nam_dsp::Trigger gateTrigger;
    nam_dsp::Gain gateGain;
    ZelvoDSP::FilterBank toneFilters;
    std::function<void()> onFileChange;

    double sampleRate = 44100.0;
    int maximumBlockSize = 512;
    std::vector<float*> outputPointers;
    juce::AudioBuffer<float> stageOutput;  // processed channels × maximum block size
    int numProcessedChannels = PlaybackSettings {}.numChannels;  // until prepare()

    // The model options: the switch that rebuilds models belongs to the message thread, the
    // gains' inputs are read by the audio thread once per block (NaN: no interface level).
    bool matchModelSampleRate = false;
    std::atomic<bool> normaliseLoudness {false};
    std::atomic<bool> calibrateInput {false};
    std::atomic<double> interfaceLevelDbu {std::numeric_limits<double>::quiet_NaN()};
    // Audio thread (or prepare()): the model the latency was read from. Audio thread: the
    // model gains of the last block.
    const nam::DSP* latencySource = nullptr;
    std::atomic<int> playingLatency {0};
    float modelInputGain = 1.0f;
    float modelOutputGain = 1.0f;
};
