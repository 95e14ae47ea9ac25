/*
 * Re-amps an audio file through the plug-in's processor without a host. renderOffline reads the
 * file and resamples it to the render rate. It then prepares a processor, applies the optional
 * settings, and loads the model and impulse response, waiting for both to finish. The track is fed
 * block by block and the result is written as WAV. The output goes back into the track's own
 * buffer, shifted earlier by the model's latency, so that it lines up with the input sample for
 * sample.
 */
#include "tools/offline_renderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "processor/parameter_table.h"
#include "processor/zelvo_nam_audio_processor.h"

namespace {

using namespace std::chrono_literals;

// Relative paths resolve against the current working directory.
juce::File absoluteFile(const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(path.c_str()));
}

juce::File existingFile(const std::string& path, const char* what)
{
    const juce::File file = absoluteFile(path);
    if (!file.existsAsFile())
        throw std::runtime_error(std::string(what) + " not found: " + path);
    return file;
}

struct Track {
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

Track readTrack(const std::string& path)
{
    const juce::File file = existingFile(path, "Input file");
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        throw std::runtime_error("Not a readable audio file: " + path);
    if (reader->numChannels < 1 || reader->sampleRate <= 0.0)
        throw std::runtime_error("The audio file has no channels or no sample rate: " + path);
    // AudioBuffer sizes are int, so a longer file is refused rather than truncated.
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        throw std::runtime_error("The audio file is too long: " + path);
    Track track;
    track.sampleRate = reader->sampleRate;
    const int frames = static_cast<int>(reader->lengthInSamples);
    // At most two channels are kept; the right one is read only when the file has more than one
    // channel.
    track.samples.setSize(static_cast<int>(std::min(2u, reader->numChannels)), frames);
    if (!reader->read(&track.samples, 0, frames, 0, true, track.samples.getNumChannels() > 1))
        throw std::runtime_error("Could not read the audio file: " + path);
    return track;
}

// Brings the track to the processing rate.
juce::AudioBuffer<float> resampled(const Track& track, double rate)
{
    // When the rates match exactly, the samples are returned as a copy without resampling.
    if (rate == track.sampleRate)
        return track.samples;
    const double speed = track.sampleRate / rate;
    const int inputFrames = track.samples.getNumSamples();
    // speed is input samples per output sample: going from 44.1 kHz to 48 kHz gives 0.91875, so 44
    // 100 input frames become 48 000.
    const int frames = static_cast<int>(std::ceil(inputFrames / speed));
    juce::AudioBuffer<float> result(track.samples.getNumChannels(), frames);
    for (int c = 0; c < result.getNumChannels(); ++c) {
        // A fresh interpolator for each channel, so one channel's history does not leak into the
        // next.
        juce::LagrangeInterpolator interpolator;
        interpolator.process(speed, track.samples.getReadPointer(c), result.getWritePointer(c), frames, inputFrames, 0);
    }
    return result;
}

void setParameter(ZelvoNAMAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.getParameterTree()->getParameter(id);
    // The plain value, in the parameter's own units, is mapped to the 0–1 range that the host
    // interface takes.
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
}

void applySettings(ZelvoNAMAudioProcessor& processor, const RenderOptions& options)
{
    // Only options that were given are set; the rest keep the processor's defaults.
    const auto setLevel = [&](const char* id, const std::optional<float>& value) {
        if (value)
            setParameter(processor, id, *value);
    };
    const auto setSwitch = [&](const char* id, const std::optional<bool>& value) {
        if (value)
            setParameter(processor, id, *value ? 1.0f : 0.0f);
    };
    setLevel(ParameterIds::input, options.inputDb);
    setLevel(ParameterIds::output, options.outputDb);
    setLevel(ParameterIds::threshold, options.thresholdDb);
    setSwitch(ParameterIds::noiseGateActive, options.gate);
    setSwitch(ParameterIds::eqActive, options.eq);
    setSwitch(ParameterIds::irActive, options.irActive);
    setLevel(ParameterIds::bass, options.bassDb);
    setLevel(ParameterIds::middle, options.middleDb);
    setLevel(ParameterIds::treble, options.trebleDb);

    ModelOptions modelOptions;
    modelOptions.matchSampleRate = options.matchRate;
    modelOptions.normaliseLoudness = options.normalize;
    // Input calibration is on exactly when an interface level was given.
    modelOptions.calibrateInput = options.calibrateDbu.has_value();
    modelOptions.interfaceLevelDbu = options.calibrateDbu;
    processor.getModelSettings().setForThisInstance(modelOptions);
}

void loadFiles(ZelvoNAMAudioProcessor& processor, const RenderOptions& options)
{
    const juce::File model = existingFile(options.modelFile, "Model file");
    processor.setRequestedModelFile(model.getFullPathName());
    juce::File impulseResponse;
    if (!options.irFile.empty()) {
        impulseResponse = existingFile(options.irFile, "Impulse response file");
        processor.setRequestedIRFile(impulseResponse.getFullPathName());
    }
    // Waits up to 300 s for the requested files. The errors are read only after this wait, once
    // both loads have finished.
    if (!processor.waitForPendingLoads(300s))
        throw std::runtime_error("Timed out loading " + options.modelFile);
    if (processor.getModelError().isNotEmpty())
        throw std::runtime_error("Cannot load model " + options.modelFile + ": " +
                                 processor.getModelError().toStdString());
    if (processor.getIRError().isNotEmpty())
        throw std::runtime_error("Cannot load impulse response " + options.irFile + ": " +
                                 processor.getIRError().toStdString());
}

void writeTrack(const std::string& path, const juce::AudioBuffer<float>& samples, double rate)
{
    const juce::File file = absoluteFile(path);
    // juce::FileOutputStream writes after the end of an existing file, so the old file is removed
    // first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
        throw std::runtime_error("Cannot write " + path + ": " + stream->getStatus().getErrorMessage().toStdString());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), rate, static_cast<unsigned int>(samples.getNumChannels()), 32, {}, 0));
    // Until the writer exists, the unique_ptr still owns the stream, so a failure here frees it.
    if (writer == nullptr)
        throw std::runtime_error("Cannot write a WAV file at " + std::to_string(rate) + " Hz");
    stream.release();  // owned by the writer
    if (!writer->writeFromAudioSampleBuffer(samples, 0, samples.getNumSamples()))
        throw std::runtime_error("Cannot write " + path);
}

}  // namespace

void renderOffline(const RenderOptions& options, const RenderProgress& progress)
{
    const Track track = readTrack(options.inputFile);
    // Renders at the requested rate, or at the file's own rate when none is given.
    const double rate = options.sampleRate.value_or(track.sampleRate);
    juce::AudioBuffer<float> samples = resampled(track, rate);

    ZelvoNAMAudioProcessor processor;
    // Offline: the first block may wait for the loaded model instead of skipping it.
    processor.setNonRealtime(true);
    // The processor gets its rate and block size before the settings and files reach it.
    processor.setRateAndBufferSizeDetails(rate, options.blockSize);
    processor.prepareToPlay(rate, options.blockSize);
    applySettings(processor, options);
    loadFiles(processor, options);

    const int totalFrames = samples.getNumSamples();
    const int trackChannels = samples.getNumChannels();
    const int processorChannels = processor.getTotalNumOutputChannels();
    juce::AudioBuffer<float> block(processorChannels, options.blockSize);
    juce::MidiBuffer midi;
    // A model played at its own rate answers late by its converters' delay: the track runs on
    // in silence for that long and the output is taken that much later, so that it lines up
    // with the input as a re-amped track must.
    int latency = 0;
    // latency is 0 until the first block has run; after that it extends the loop by that many
    // frames. With 1 000 frames, blocks of 256 and a latency of 100, blocks start at 0, 256, 512,
    // 768 and 1 024. The last block has 76 frames, all of them silence.
    for (int start = 0; start < totalFrames + latency; start += options.blockSize) {
        const int frames = std::min(options.blockSize, totalFrames + latency - start);
        const int trackFrames = std::clamp(totalFrames - start, 0, frames);
        // A view onto the first frames of block, so the last, shorter block needs no new buffer.
        juce::AudioBuffer<float> view(block.getArrayOfWritePointers(), processorChannels, frames);
        view.clear();
        // A mono track feeds every input, as a mono interface input does in the program.
        for (int c = 0; c < processorChannels && trackFrames > 0; ++c)
            view.copyFrom(c, 0, samples, std::min(c, trackChannels - 1), start, trackFrames);
        processor.processBlock(view, midi);
        if (start == 0) {
            // Checks that the requested model, and not some other one, played the first block.
            if (processor.getLoadedModelPath() != absoluteFile(options.modelFile).getFullPathName())
                throw std::runtime_error("The model did not start playing");
            latency = processor.getModelLatencySamples();
        }
        // skipped drops the first latency output frames. In the example above, the first block
        // skips 100 frames and writes 156 to position 0; the last block writes 76 frames ending at
        // 1 000.
        const int skipped = std::clamp(latency - start, 0, frames);
        for (int c = 0; c < trackChannels && frames > skipped; ++c)
            samples.copyFrom(c, start + skipped - latency, view, std::min(c, processorChannels - 1), skipped,
                             frames - skipped);
        if (progress)
            progress(std::min(1.0, static_cast<double>(start + frames) / (totalFrames + latency)));
    }
    processor.releaseResources();
    writeTrack(options.outputFile, samples, rate);
}
