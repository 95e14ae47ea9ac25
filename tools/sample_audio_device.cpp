#include "tools/sample_audio_device.h"

namespace VantrelGuide {
namespace {

// Shared by the type's device list and every device it creates, so a manager looking the device up
// by name finds it.
const juce::String interfaceName {"USB Audio Interface"};

class SampleDevice : public juce::AudioIODevice {
public:
    explicit SampleDevice(const juce::String& typeName)
        : juce::AudioIODevice(interfaceName, typeName)
    { }

    juce::StringArray getOutputChannelNames() override { return {"Output 1", "Output 2"}; }
    juce::StringArray getInputChannelNames() override { return {"Input 1", "Input 2"}; }
    juce::Array<double> getAvailableSampleRates() override { return {44100.0, 48000.0, 96000.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {64, 128, 256, 512}; }
    int getDefaultBufferSize() override { return 128; }
    juce::String open(const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int size) override
    {
        activeInputs = inputs;
        activeOutputs = outputs;
        sampleRate = rate;
        bufferSize = size;
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start(juce::AudioIODeviceCallback*) override { }
    void stop() override { }
    bool isPlaying() override { return false; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 24; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    juce::BigInteger activeInputs, activeOutputs;
    // Reported until open() stores the values the manager chose.
    double sampleRate = 48000.0;
    int bufferSize = 128;
    bool opened = false;
};

class SampleDeviceType : public juce::AudioIODeviceType {
public:
    explicit SampleDeviceType(const juce::String& typeName)
        : juce::AudioIODeviceType(typeName)
    { }

    void scanForDevices() override { }
    juce::StringArray getDeviceNames(bool) const override { return {interfaceName}; }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    // Any non-null device counts as index 0, the only entry getDeviceNames returns.
    int getIndexOfDevice(juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    // True gives the settings dialog separate input and output device boxes, each listing the same
    // one interface.
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String&, const juce::String&) override
    {
        // Both names are ignored, and the caller owns the returned device.
        return new SampleDevice(getTypeName());
    }
};

}  // namespace

std::unique_ptr<juce::AudioIODeviceType> makeSampleDeviceType(const juce::String& typeName)
{
    return std::make_unique<SampleDeviceType>(typeName);
}

}  // namespace VantrelGuide
