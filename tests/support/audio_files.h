/*
 * writeWav copies one float vector per channel into a JUCE AudioBuffer and hands it to a WAV
 * writer, which takes over the output stream. readWav reverses this through a reader that owns its
 * input stream, and copies every channel out along with the rate, bit depth and sample kind. Both
 * throw std::runtime_error when the file cannot be opened or holds no WAV, so a test can
 * round-trip a signal and check how it was stored.
 */
#pragma once
// Writes and reads small WAV files for tests, with the framework's WAV format. Header-only:
// only test programs that link JUCE include it.
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace vantrel::test {

// One vector per channel, all of the same length.
inline void writeWav(const juce::File& file, const std::vector<std::vector<float>>& channels, double sampleRate,
                     int bitsPerSample = 32)
{
    // FileOutputStream writes on at the end of an existing file, so any earlier file is removed
    // first to make the result hold only this signal.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
        throw std::runtime_error("cannot write " + file.getFullPathName().toStdString());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned int>(channels.size()), bitsPerSample, {}, 0));
    if (writer == nullptr)
        throw std::runtime_error("no WAV writer for " + file.getFullPathName().toStdString());
    // The stream is released only once the writer exists: on the throw above it is still owned
    // here and closed.
    stream.release();  // the writer owns it now
    // Every channel's length is taken from channel 0; with no channels the buffer has zero frames.
    const int frames = channels.empty() ? 0 : static_cast<int>(channels[0].size());
    juce::AudioBuffer<float> buffer(static_cast<int>(channels.size()), frames);
    for (size_t c = 0; c < channels.size(); ++c)
        buffer.copyFrom(static_cast<int>(c), 0, channels[c].data(), frames);
    writer->writeFromAudioSampleBuffer(buffer, 0, frames);
}

struct WavContents {
    std::vector<std::vector<float>> channels;
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 0;
    bool floatingPoint = false;
};

inline WavContents readWav(const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The true lets the format delete the stream when it cannot read it, so the throw below leaks
    // nothing.
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
        throw std::runtime_error("not a WAV file: " + file.getFullPathName().toStdString());
    const auto frames = static_cast<int>(reader->lengthInSamples);
    juce::AudioBuffer<float> buffer(static_cast<int>(reader->numChannels), frames);
    reader->read(&buffer, 0, frames, 0, true, true);
    WavContents contents;
    contents.sampleRate = reader->sampleRate;
    contents.bitsPerSample = reader->bitsPerSample;
    contents.floatingPoint = reader->usesFloatingPointData;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        contents.channels.emplace_back(buffer.getReadPointer(c), buffer.getReadPointer(c) + frames);
    return contents;
}

}  // namespace vantrel::test
