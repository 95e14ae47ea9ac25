/*
 * Connects the host's audio to a loaded amp model and impulse response. The message-thread methods
 * pass file paths to the model and IR slots as requests, report the slots' state, and save or
 * restore the requested paths in presets and stored state, calling onFileChange when a request may
 * have changed. prepare() must run before process(): it sizes the scratch buffer and output
 * pointers, adapts both slots to the new settings and sets up the tone bands and the gate. Each
 * block, process() gates the input, applies the model's gains around the model, filters and
 * convolves channel 0, and copies the clipped result to every processed channel.
 */
#include "processor/amp_chain.h"

#include <algorithm>
#include <cmath>

#include "processor/clip_limit.h"
#include "processor/model_gains.h"
#include "processor/rate_matched_model.h"

namespace {

// Gate timing set in every block the gate is on.
constexpr double gateTime = 0.01;
constexpr double gateRatio = 0.1;
constexpr double gateOpenTime = 0.005;
constexpr double gateHoldTime = 0.01;
constexpr double gateCloseTime = 0.05;

constexpr float bassFrequency = 150.0f;
constexpr float middleFrequency = 425.0f;
constexpr float trebleFrequency = 1800.0f;
constexpr float toneQ = 0.707f;
// A cut in the middle is narrower than a boost.
constexpr float middleCutQ = 1.5f;

std::string toStdString(const juce::String& text)
{
    return text.toStdString();
}

// Only an absolute path to an existing file passes; an empty or relative path, or a directory, is
// rejected, so a preset or state naming a missing file leaves the current request unchanged.
bool namesExistingFile(const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath(path) && juce::File(path).existsAsFile();
}

// Scales the channels by gain; when it differs from the last block's, ramps from that one
// across the block, as the level controls do, so that switching an option does not click.
void applyModelGain(float* const* channels, int numChannels, int numFrames, float& lastGain, double decibels) noexcept
{
    // 0 dB maps straight to exactly 1 so the equality checks below hold; for example, -6 dB gives
    // 10^(-0.3), about 0.501.
    const float gain = decibels == 0.0 ? 1.0f : static_cast<float>(std::pow(10.0, decibels / 20.0));
    if (gain == lastGain) {
        if (gain != 1.0f)
            for (int c = 0; c < numChannels; ++c)
                juce::FloatVectorOperations::multiply(channels[c], gain, numFrames);
        return;
    }
    // With lastGain 1, gain 0.5 and 4 frames, step is -0.125 and the factors are 1, 0.875, 0.75
    // and 0.625; the next block matches lastGain and applies the full 0.5. With 0 frames, nothing
    // is scaled, but lastGain still jumps to the target.
    const float step = numFrames > 0 ? (gain - lastGain) / static_cast<float>(numFrames) : 0.0f;
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numFrames; ++i)
            channels[c][i] *= lastGain + step * static_cast<float>(i);
    lastGain = gain;
}

}  // namespace

AmpChain::AmpChain(const ParameterCaches& chainControls)
    : controls(chainControls)
{
    // Registers gateGain with the trigger before any block runs; process() runs the trigger on the
    // model's input and gateGain on the model's output.
    gateTrigger.addGainListener(&gateGain);
}

void AmpChain::setRequestedModelFile(const juce::String& path)
{
    modelSlot.request(toStdString(path));
}

void AmpChain::setRequestedIRFile(const juce::String& path)
{
    irSlot.request(toStdString(path));
}

juce::String AmpChain::getLoadedModelPath() const
{
    return juce::String::fromUTF8(modelSlot.getLoadedPath().c_str());
}

juce::String AmpChain::getLoadedIRPath() const
{
    return juce::String::fromUTF8(irSlot.getLoadedPath().c_str());
}

juce::String AmpChain::getRequestedModelPath() const
{
    return juce::String::fromUTF8(modelSlot.getRequestedPath().c_str());
}

juce::String AmpChain::getRequestedIRPath() const
{
    return juce::String::fromUTF8(irSlot.getRequestedPath().c_str());
}

juce::String AmpChain::getFailedModelPath() const
{
    return juce::String::fromUTF8(modelSlot.getFailedPath().c_str());
}

juce::String AmpChain::getFailedIRPath() const
{
    return juce::String::fromUTF8(irSlot.getFailedPath().c_str());
}

juce::String AmpChain::getModelError() const
{
    return juce::String::fromUTF8(modelSlot.getLastError().c_str());
}

juce::String AmpChain::getIRError() const
{
    return juce::String::fromUTF8(irSlot.getLastError().c_str());
}

bool AmpChain::waitForPendingLoads(std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Both waits share one deadline: the IR wait gets only what the model wait left, clamped at
    // zero once the deadline has passed.
    const auto remaining = [&] {
        return std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          deadline - std::chrono::steady_clock::now()));
    };
    const bool modelSettled = modelSlot.waitUntilSettled(remaining());
    // The IR wait comes first in this expression, so it runs even when the model wait timed out;
    // the result is true only if both settled.
    return irSlot.waitUntilSettled(remaining()) && modelSettled;
}

juce::StringArray AmpChain::getPresetExtraData() const
{
    return {StateKeys::modelFile, getRequestedModelPath(), StateKeys::irFile, getRequestedIRPath()};
}

void AmpChain::setPresetExtraData(const juce::StringArray& keysAndValues)
{
    bool requestChanged = false;
    // Walks key and value pairs; a trailing unpaired entry is ignored. Unknown keys, invalid paths
    // and paths equal to the current request are skipped, so onFileChange fires only when a
    // request actually changed.
    for (int i = 0; i + 1 < keysAndValues.size(); i += 2) {
        const juce::String& key = keysAndValues[i];
        const juce::String& value = keysAndValues[i + 1];
        if (key == StateKeys::modelFile && namesExistingFile(value) && value != getRequestedModelPath()) {
            setRequestedModelFile(value);
            requestChanged = true;
        } else if (key == StateKeys::irFile && namesExistingFile(value) && value != getRequestedIRPath()) {
            setRequestedIRFile(value);
            requestChanged = true;
        }
    }
    if (requestChanged && onFileChange)
        onFileChange();
}

void AmpChain::addStateProperties(juce::DynamicObject& state) const
{
    state.setProperty(StateKeys::modelFile, getRequestedModelPath());
    state.setProperty(StateKeys::irFile, getRequestedIRPath());
}

void AmpChain::readStateProperties(juce::DynamicObject& state)
{
    const juce::String modelFile = state.getProperty(StateKeys::modelFile).toString();
    const juce::String irFile = state.getProperty(StateKeys::irFile).toString();
    // Removed because the caller turns every remaining member of the object into a parameter.
    state.removeProperty(StateKeys::modelFile);
    state.removeProperty(StateKeys::irFile);
    // An empty or invalid path keeps the current request, yet onFileChange still fires below.
    if (namesExistingFile(modelFile))
        setRequestedModelFile(modelFile);
    if (namesExistingFile(irFile))
        setRequestedIRFile(irFile);
    if (onFileChange)
        onFileChange();
}

void AmpChain::prepare(double newSampleRate, int newMaximumBlockSize, int numChannels)
{
    sampleRate = newSampleRate;
    // At least 1, so the scratch buffer never has zero samples.
    maximumBlockSize = std::max(1, newMaximumBlockSize);
    // Allocated here, off the audio thread; process() only overwrites these entries.
    outputPointers.assign(static_cast<size_t>(numChannels), nullptr);
    if (stageOutput.getNumChannels() != numChannels || stageOutput.getNumSamples() != maximumBlockSize)
        stageOutput.setSize(numChannels, maximumBlockSize);
    stageOutput.clear();

    // Set before playbackSettings() reads it, so the slots adapt to the new channel count.
    numProcessedChannels = numChannels;
    const PlaybackSettings settings = playbackSettings();
    modelSlot.prepare(settings);
    irSlot.prepare(settings);
    // The playing model may have been reset for another rate; the audio thread is not running.
    followLatencyOf(modelSlot.playing());

    toneFilters.reset(numChannels, sampleRate);
    // The bands start flat and are added as bass, middle, treble; applyToneControls tunes them by
    // index 0, 1 and 2, so this order must stay the same.
    toneFilters.addBand(ZelvoDSP::SecondOrder, ZelvoDSP::LowShelf, bassFrequency, toneQ, 0.0f);
    toneFilters.addBand(ZelvoDSP::SecondOrder, ZelvoDSP::Peaking, middleFrequency, toneQ, 0.0f);
    toneFilters.addBand(ZelvoDSP::SecondOrder, ZelvoDSP::HighShelf, trebleFrequency, toneQ, 0.0f);
    // A device change keeps the player's tone settings rather than falling back to flat.
    applyToneControls(false);

    // The gate runs on every processed channel, whatever the model reads and writes: sized
    // here, it needs no resizing when a model with more channels than the last one arrives.
    gateTrigger.setSampleRate(sampleRate);
    gateTrigger.prepareBuffers(numChannels, maximumBlockSize);
    gateGain.prepareBuffers(numChannels, maximumBlockSize);
    gateGain.setGainReduction(gateTrigger.gainReduction());
}

PlaybackSettings AmpChain::playbackSettings() const
{
    return {sampleRate, maximumBlockSize, numProcessedChannels, matchModelSampleRate};
}

void AmpChain::setModelOptions(const ModelOptions& options)
{
    normaliseLoudness.store(options.normaliseLoudness);
    calibrateInput.store(options.calibrateInput);
    // No level is stored as NaN, which modelOptionsNow() turns back into an empty optional.
    interfaceLevelDbu.store(options.interfaceLevelDbu.value_or(std::numeric_limits<double>::quiet_NaN()));
    // Only a change of rate matching rebuilds the model; the other options reach the gains through
    // modelOptionsNow() in the next block.
    if (options.matchSampleRate != matchModelSampleRate) {
        matchModelSampleRate = options.matchSampleRate;
        modelSlot.rebuild(playbackSettings());
    }
}

void AmpChain::followLatencyOf(const nam::DSP* model) noexcept
{
    latencySource = model;
    // Only a rate-matched model reports a latency; any other model, or none, gives 0.
    const auto* matched = dynamic_cast<const RateMatchedModel*>(model);
    playingLatency.store(matched != nullptr ? matched->latencySamples() : 0, std::memory_order_relaxed);
}

ModelOptions AmpChain::modelOptionsNow() const noexcept
{
    ModelOptions options;
    options.normaliseLoudness = normaliseLoudness.load();
    options.calibrateInput = calibrateInput.load();
    if (const double level = interfaceLevelDbu.load(); !std::isnan(level))
        options.interfaceLevelDbu = level;
    return options;
}

void AmpChain::swapInLoaded() noexcept
{
    modelSlot.swapInReady();
    irSlot.swapInReady();
}

void AmpChain::applyToneControls(bool onlyChanged) noexcept
{
    // With onlyChanged, only bands whose cache flagged a change are retuned; prepare() passes
    // false to tune all three.
    if (!onlyChanged || controls.bass.changed)
        toneFilters.tuneBand(0, bassFrequency, toneQ, controls.bass.currentPlain);
    if (!onlyChanged || controls.middle.changed) {
        const float middle = controls.middle.currentPlain;
        // A cut uses the narrower Q: a middle of -6 dB gets Q 1.5, while +6 dB gets 0.707.
        toneFilters.tuneBand(1, middleFrequency, middle >= 0.0f ? toneQ : middleCutQ, middle);
    }
    if (!onlyChanged || controls.treble.changed)
        toneFilters.tuneBand(2, trebleFrequency, toneQ, controls.treble.currentPlain);
}

void AmpChain::process(juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    // Tone bands follow their knobs even with the EQ off or no model yet (a model still
    // loading), so the first block that uses them has the current settings.
    applyToneControls(true);

    nam::DSP* model = modelSlot.playing();
    // The latency is read again only when the playing model changes, as after a swap.
    if (model != latencySource)
        followLatencyOf(model);
    if (model == nullptr)
        return;
    // Limited to the channels that the caller, the host buffer and the scratch buffer all have.
    numChannels = std::min({numChannels, buffer.getNumChannels(), stageOutput.getNumChannels()});
    // A model wider than the processed channels cannot be fed (it is refused at load; this
    // covers a later device change to fewer channels).
    if (numChannels < 1 || model->NumInputChannels() > numChannels || model->NumOutputChannels() > numChannels)
        return;

    float* const* channels = buffer.getArrayOfWritePointers();
    const int numFrames = buffer.getNumSamples();
    // The model writes into stageOutput, zeroed first so that any channel the model leaves
    // unwritten reads as silence in the gate and the later stages.
    for (int c = 0; c < numChannels; ++c) {
        outputPointers[static_cast<size_t>(c)] = stageOutput.getWritePointer(c);
        std::fill_n(outputPointers[static_cast<size_t>(c)], numFrames, 0.0f);
    }

    const bool gateOn = controls.noiseGateActive.currentTruth;
    float* const* modelInput = channels;
    // The gate settings are set again each block because the threshold follows its control; with
    // the gate off, the trigger and gain stages are skipped.
    if (gateOn) {
        gateTrigger.setTime(gateTime);
        gateTrigger.setThreshold(controls.threshold.currentPlain);
        gateTrigger.setRatio(gateRatio);
        gateTrigger.setOpenTime(gateOpenTime);
        gateTrigger.setHoldTime(gateHoldTime);
        gateTrigger.setCloseTime(gateCloseTime);
        gateTrigger.setSampleRate(sampleRate);
        modelInput = gateTrigger.process(channels, numChannels, numFrames);
    }

    // The gains are computed each block from the model and the current options, so an option
    // change takes effect without reloading.
    const ModelGains gains = modelGains(*model, modelOptionsNow());
    // Scales only the channels the model reads, in place; with the gate off this is the host
    // buffer, which the final clip overwrites.
    applyModelGain(modelInput, model->NumInputChannels(), numFrames, modelInputGain, gains.inputDb);
    model->process(modelInput, outputPointers.data(), numFrames);
    applyModelGain(outputPointers.data(), model->NumOutputChannels(), numFrames, modelOutputGain, gains.outputDb);
    float* const* signal =
        gateOn ? gateGain.process(outputPointers.data(), numChannels, numFrames) : outputPointers.data();

    // From here the chain is mono: only channel 0 reaches the outputs.
    float* mono = outputPointers[0];
    const float* source = signal[0];
    // With the EQ off, the signal is copied into channel 0 of stageOutput, unless it is already
    // that channel.
    if (controls.eqActive.currentTruth) {
        toneFilters.processBlock(0, source, mono, numFrames);
    } else if (source != mono) {
        std::copy_n(source, numFrames, mono);
    }

    IRConvolver* impulseResponse = irSlot.playing();
    // The IR convolves channel 0 only, and mono then points at its output.
    if (impulseResponse != nullptr && controls.irActive.currentTruth)
        mono = impulseResponse->process(&mono, 1, numFrames)[0];

    // Every processed channel gets the same mono signal, limited to plus or minus clipLimit,
    // overwriting the input.
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::clip(channels[c], mono, -ZelvoDSP::clipLimit, ZelvoDSP::clipLimit, numFrames);
}
