/*
 * Reads impulse-response files into mono sample vectors and gives the slot its two operations:
 * building a convolver from a path and adapting an existing one to new playback settings.
 * readImpulseResponse() checks the file, reads its bytes into memory and decodes only the frames
 * that can reach the taps. It then averages the channels into one. Every failure is a
 * std::runtime_error whose message names the path.
 */
#include "processor/ir_slot.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include "nam/loading/regular_file.h"

#include <algorithm>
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
    // A convolver at the same rate, with at least the channels and block size needed, is kept as
    // it is. Otherwise it is rebuilt from its own raw samples, so a smaller block keeps the larger
    // buffers.
    if (convolver->getTargetSampleRate() == settings.sampleRate &&
        convolver->getNumChannels() >= settings.numChannels && convolver->getMaxBlockSize() >= settings.maxBlockSize)
        return;
    // The new convolver is built from *convolver before the assignment releases the old one.
    convolver =
        std::make_unique<IRConvolver>(*convolver, settings.sampleRate, settings.numChannels, settings.maxBlockSize);
}

}  // namespace

MonoImpulseResponse readImpulseResponse(const std::string& path)
{
    // Opened without waiting and read whole before the decoder sees it: a FIFO named in a preset
    // would otherwise hold the loader thread for ever.
    const nam::RegularFile file(path, IRConvolver::maximumFileBytes);
    switch (file.problem()) {
    case nam::RegularFile::Problem::None:
        break;
    case nam::RegularFile::Problem::Missing:
        throw std::runtime_error("Impulse response file not found: " + path);
    case nam::RegularFile::Problem::NotRegularFile:
        throw std::runtime_error("Not a regular file: " + path);
    case nam::RegularFile::Problem::TooLarge:
        throw std::runtime_error("The file is too large for an impulse response: " + path);
    case nam::RegularFile::Problem::CannotOpen:
        throw std::runtime_error("Could not open the audio file: " + path);
    }
    // The whole file, at most maximumFileBytes (256 MiB), is in memory before decoding starts.
    juce::MemoryBlock bytes(static_cast<size_t>(file.size()));
    if (!file.read_at(0, bytes.getData(), bytes.getSize()))
        throw std::runtime_error("Could not read the audio file: " + path);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(
        formats.createReaderFor(std::make_unique<juce::MemoryInputStream>(bytes, false)));
    if (reader == nullptr)
        throw std::runtime_error("Not a readable audio file: " + path);
    const auto channels = static_cast<int>(reader->numChannels);
    if (reader->lengthInSamples <= 0 || channels <= 0)
        throw std::runtime_error("The audio file holds no samples: " + path);
    // The negated range test also refuses a NaN rate, since every comparison with NaN is false.
    if (!(reader->sampleRate >= IRConvolver::lowestSampleRate && reader->sampleRate <= IRConvolver::highestSampleRate))
        throw std::runtime_error("The audio file's sample rate is outside 8000 to 768000 Hz: " + path);

    // A header may claim far more than the file holds (a 44-byte file asking for 200 MB), and
    // only the frames that can reach the convolver's taps are worth decoding.
    juce::int64 frames =
        std::min<juce::int64>(reader->lengthInSamples, IRConvolver::sourceFramesNeeded(reader->sampleRate));
    if (const bool uncompressed =
            reader->getFormatName().startsWith("WAV") || reader->getFormatName().startsWith("AIFF");
        uncompressed && reader->bitsPerSample > 0)
        frames = std::min<juce::int64>(
            frames, static_cast<juce::int64>(bytes.getSize() * 8 / (reader->bitsPerSample * (unsigned) channels)));
    if (frames <= 0)
        throw std::runtime_error("The audio file holds no samples: " + path);

    juce::AudioBuffer<float> data(channels, static_cast<int>(frames));
    if (!reader->read(&data, 0, static_cast<int>(frames), 0, true, true))
        throw std::runtime_error("Could not read the audio file: " + path);

    MonoImpulseResponse impulse;
    impulse.sampleRate = reader->sampleRate;
    impulse.samples.assign(static_cast<size_t>(frames), 0.0f);
    // Averaging rather than summing keeps the level: a stereo file with identical channels gives
    // back exactly its left channel.
    const float share = 1.0f / static_cast<float>(channels);
    for (int c = 0; c < channels; ++c) {
        const float* samples = data.getReadPointer(c);
        for (size_t i = 0; i < impulse.samples.size(); ++i)
            impulse.samples[i] += samples[i] * share;
    }
    return impulse;
}

IRSlot::IRSlot()
    : AssetSlot(buildConvolver, retarget)
{ }
