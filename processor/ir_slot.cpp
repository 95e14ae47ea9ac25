#include "processor/ir_slot.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>
#include <stdexcept>

namespace {

std::unique_ptr<IRConvolver> buildConvolver(const std::string& path, const PlaybackSettings& settings)
{
    MonoImpulseResponse impulse = readImpulseResponse(path);
    return std::make_unique<IRConvolver>(std::move(impulse.samples), impulse.sampleRate, settings.sampleRate,
                                         settings.numChannels, settings.maxBlockSize);
}

void retarget(std::unique_ptr<IRConvolver>& convolver, const PlaybackSettings& settings)
{
    if (convolver->getTargetSampleRate() == settings.sampleRate &&
        convolver->getNumChannels() >= settings.numChannels && convolver->getMaxBlockSize() >= settings.maxBlockSize)
        return;
    convolver =
        std::make_unique<IRConvolver>(*convolver, settings.sampleRate, settings.numChannels, settings.maxBlockSize);
}

}  // namespace

MonoImpulseResponse readImpulseResponse(const std::string& path)
{
    const juce::File file(juce::String::fromUTF8(path.c_str()));
    if (!file.existsAsFile())
        throw std::runtime_error("Impulse response file not found: " + path);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        throw std::runtime_error("Not a readable audio file: " + path);
    const auto length = reader->lengthInSamples;
    const auto channels = static_cast<int>(reader->numChannels);
    if (length <= 0 || channels <= 0)
        throw std::runtime_error("The audio file holds no samples: " + path);
    if (reader->sampleRate <= 0.0)
        throw std::runtime_error("The audio file has no sample rate: " + path);
    if (length > std::numeric_limits<int>::max())
        throw std::runtime_error("The audio file is too long for an impulse response: " + path);

    const int frames = static_cast<int>(length);
    juce::AudioBuffer<float> data(channels, frames);
    if (!reader->read(&data, 0, frames, 0, true, true))
        throw std::runtime_error("Could not read the audio file: " + path);

    MonoImpulseResponse impulse;
    impulse.sampleRate = reader->sampleRate;
    impulse.samples.assign(static_cast<size_t>(frames), 0.0f);
    const float share = 1.0f / static_cast<float>(channels);
    for (int c = 0; c < channels; ++c) {
        const float* samples = data.getReadPointer(c);
        for (int i = 0; i < frames; ++i)
            impulse.samples[static_cast<size_t>(i)] += samples[i] * share;
    }
    return impulse;
}

IRSlot::IRSlot()
    : AssetSlot(buildConvolver, retarget)
{ }
