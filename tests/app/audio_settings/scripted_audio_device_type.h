/*
 * Supplies an audio device type whose devices are built from ScriptedDeviceSpec values.
 * ScriptedAudioDeviceType lists device names for each side and creates a ScriptedAudioDevice by
 * name, which keeps its own copy of the spec and reports channels, rates and sizes from it. The
 * manager opens a device with channel masks, which the device stores cut to its real channel
 * counts and reports back as its active channels. start and stop only notify and store the
 * callback. An openError makes open fail, and reportsZeroSampleRate makes an open device report a
 * rate of 0.
 */
#pragma once
// An audio device type whose devices are described by the test: channel names, offered rates and
// buffer sizes, a rate of 0 reported while open, or an error on opening. Its devices never call
// back on their own: no audio thread runs.
#include <utility>
#include <vector>

#include <juce_audio_devices/juce_audio_devices.h>

namespace vantrel::test {

// The channel lists decide both the channel counts and on which side a device is listed; rates and
// buffer sizes fall back to these defaults when a test leaves them.
struct ScriptedDeviceSpec {
    juce::String name;
    juce::StringArray inputChannels;
    juce::StringArray outputChannels;
    juce::Array<double> sampleRates {44100.0, 48000.0};
    juce::Array<int> bufferSizes {64, 128, 256};
    bool reportsZeroSampleRate = false;
    juce::String openError;
};

class ScriptedAudioDevice : public juce::AudioIODevice {
public:
    ScriptedAudioDevice(const juce::String& typeName, ScriptedDeviceSpec deviceSpec)
        : juce::AudioIODevice(deviceSpec.name, typeName),
          spec(std::move(deviceSpec))
    { }
    ~ScriptedAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return spec.outputChannels; }
    juce::StringArray getInputChannelNames() override { return spec.inputChannels; }
    juce::Array<double> getAvailableSampleRates() override { return spec.sampleRates; }
    juce::Array<int> getAvailableBufferSizes() override { return spec.bufferSizes; }
    // The first listed size is the default: 64 unless a test changes the list.
    int getDefaultBufferSize() override { return spec.bufferSizes.getFirst(); }

    juce::String open(const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int size) override
    {
        // The error returns before any state changes, so a failing device stays closed with no
        // active channels.
        if (spec.openError.isNotEmpty())
            return spec.openError;
        activeInputs = inputs;
        // Clears bits from the channel count up to 256, so a mask asking for more channels reports
        // only real ones: 0b1111 on a 2-input device becomes 0b11.
        activeInputs.setRange(spec.inputChannels.size(), 256, false);
        activeOutputs = outputs;
        activeOutputs.setRange(spec.outputChannels.size(), 256, false);
        sampleRate = rate;
        bufferSize = size;
        opened = true;
        return {};
    }
    void close() override
    {
        // Any stored callback is stopped before the device is marked closed.
        stop();
        opened = false;
    }
    bool isOpen() override { return opened; }
    void start(juce::AudioIODeviceCallback* newCallback) override
    {
        // The callback is told the device is starting before it is stored; no audio blocks are
        // ever passed to it.
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart(this);
        callback = newCallback;
    }
    void stop() override
    {
        // The stored callback is cleared before it is notified, so a second stop does nothing.
        if (auto* stopping = std::exchange(callback, nullptr))
            stopping->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    // With reportsZeroSampleRate the opened rate is still stored, but 0 is reported.
    double getCurrentSampleRate() override { return spec.reportsZeroSampleRate ? 0.0 : sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    const ScriptedDeviceSpec spec;
    juce::BigInteger activeInputs, activeOutputs;
    double sampleRate = 0.0;
    int bufferSize = 0;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class ScriptedAudioDeviceType : public juce::AudioIODeviceType {
public:
    ScriptedAudioDeviceType(const juce::String& typeName, std::vector<ScriptedDeviceSpec> deviceSpecs,
                            bool separateInputsAndOutputs = true)
        : juce::AudioIODeviceType(typeName),
          specs(std::move(deviceSpecs)),
          separate(separateInputsAndOutputs)
    { }

    void scanForDevices() override { }
    // With separate inputs and outputs, a device is listed on a side only when it has channels
    // there; otherwise every device is listed on both sides.
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        juce::StringArray names;
        for (const auto& spec : specs)
            if (!(wantInputNames ? spec.inputChannels : spec.outputChannels).isEmpty() || !separate)
                names.add(spec.name);
        return names;
    }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        // Looks the device up by name in that side's list, so a device not listed on that side
        // gives -1.
        return device == nullptr ? -1 : getDeviceNames(asInput).indexOf(device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return separate; }
    // Matches the output name, or the input name when no output name is given. The first spec with
    // that name wins, an unknown name gives nullptr, and the caller owns the returned device.
    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String& inputName) override
    {
        for (const auto& spec : specs)
            if (spec.name == outputName || (outputName.isEmpty() && spec.name == inputName))
                return new ScriptedAudioDevice(getTypeName(), spec);
        return nullptr;
    }

private:
    const std::vector<ScriptedDeviceSpec> specs;
    const bool separate;
};

}  // namespace vantrel::test
