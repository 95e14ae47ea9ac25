#pragma once
// The frame of the product's processor: hooks for the subclass, a CPU-load record, the presets
// library, the stores every processor of the process shares (the lock the product's file stores
// share with its other running instances, the settings store, the record of running instances),
// and the JSON state format used for the saved plug-in state.
// Message thread: construction, state get/set, program operations. The CPU-load figures are
// written by the audio thread at the end of each block and read by the interface; relaxed
// atomics suffice, as each figure stands alone.
#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/presets_library.h"
#include "processor/process_wide_stores.h"

class BaseAudioProcessor : public juce::AudioProcessor {
public:
    // One factory preset: name and serialised parameter-tree data in the value-tree stream form.
    using FactoryPreset = FactoryPresetEntry;

    BaseAudioProcessor();
    explicit BaseAudioProcessor(const BusesProperties& layout);
    ~BaseAudioProcessor() override;

    // Subclass hooks.
    virtual juce::StringArray getPresetExtraData() { return {}; }
    virtual void setPresetExtraData(const juce::StringArray&) { }
    virtual std::pair<const FactoryPreset*, int> getFactoryPresets() = 0;
    virtual void addStateProperties(juce::DynamicObject&) { }
    virtual void readStateProperties(juce::DynamicObject&) { }
    // What a first start plays, before the user has chosen anything.
    virtual void loadFirstStartContent() { }

    juce::AudioProcessorValueTreeState* getParameterTree() { return parameterTree.get(); }
    PresetsLibrary& getPresetsLibrary() { return presetsLibrary; }
    juce::PropertySet* getSettings() { return &stores->getSettings(); }
    // True when no settings file existed as the process's first processor started: the
    // program's first start.
    bool isFirstStart() const { return !stores->getSettings().existedAtStart(); }
    ZelvoSystem::SharedDataLock& getSharedDataLock() { return stores->getSharedDataLock(); }
    SharedInstanceData& getSharedInstanceData() { return stores->getSharedInstanceData(); }

    float getCpuLoad() const { return publishedCpuLoad.load(std::memory_order_relaxed); }
    float getCpuPeakLoad() const { return publishedCpuPeakLoad.load(std::memory_order_relaxed); }

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // Programs are the factory presets, the built-in default first.
    int getNumPrograms() override { return presetsLibrary.getNumPrograms(); }
    int getCurrentProgram() override { return presetsLibrary.getCurrentProgram(); }
    void setCurrentProgram(int index) override { presetsLibrary.setCurrentProgram(index); }
    const juce::String getProgramName(int index) override { return presetsLibrary.getProgramName(index); }
    void changeProgramName(int, const juce::String&) override { }

protected:
    // Called by the subclass as the last step of its constructor, once the parameter tree exists.
    void postConstructor();
    // Audio thread, end of each block: smooths the load of a block that took elapsedSeconds.
    void recordCpuLoad(double elapsedSeconds, int numSamples, double sampleRate) noexcept;

    // Created by the subclass constructor and destroyed first in the subclass destructor.
    std::unique_ptr<juce::AudioProcessorValueTreeState> parameterTree;

private:
    // First, so that the presets library, which takes their lock, goes before them.
    juce::SharedResourcePointer<ProcessWideStores> stores;
    PresetsLibrary presetsLibrary {"default"};

    float cpuLoad = 0.0f;
    float cpuPeakLoad = 0.0f;
    std::atomic<float> publishedCpuLoad {0.0f};
    std::atomic<float> publishedCpuPeakLoad {0.0f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BaseAudioProcessor)
};
