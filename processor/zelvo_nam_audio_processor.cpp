/*
 * Builds the parameters from parameterTable into a value tree and binds per-parameter caches that
 * the audio thread polls each block. MIDI is routed to a control object that can also open the
 * tuner. processBlock splits host blocks into prepared-size pieces. Each piece feeds the tuner tap
 * and input meter, then runs input level, clipping, the model chain, output level, bypass
 * crossfade, tuner mute ramp and output meter, in that order. Editors come from one factory
 * installed per process.
 */
#include "processor/zelvo_nam_audio_processor.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <variant>

#include "processor/clip_limit.h"
#include "processor/level_control.h"

namespace {

constexpr auto tunerMutesOutputKey = "TunerMutesOutput";
// Long enough that muting for the tuner does not click.
constexpr double tunerMuteRampSeconds = 0.01;

// One decimal place; -100 dB, the bottom of the gate threshold, reads as silence.
juce::String decibelText(float value, int)
{
    // The value is compared exactly with the range's bottom, which the 0.1 step can land on.
    return value == -100.0f ? juce::String("-INF") : juce::String(value, 1);
}

std::unique_ptr<juce::RangedAudioParameter> createParameter(const ParameterDefinition& definition)
{
    const juce::ParameterID id {definition.id, 1};
    // Levels become dB floats in 0.1 steps; any other kind is read as a switch with its default.
    if (const auto* level = std::get_if<LevelParameter>(&definition.kind))
        return std::make_unique<juce::AudioParameterFloat>(
            id, definition.name, juce::NormalisableRange<float>(level->minimum, level->maximum, 0.1f),
            level->defaultValue,
            juce::AudioParameterFloatAttributes().withLabel("dB").withStringFromValueFunction(decibelText));
    return std::make_unique<juce::AudioParameterBool>(id, definition.name,
                                                      std::get<SwitchParameter>(definition.kind).defaultValue);
}

}  // namespace

ZelvoNAMAudioProcessor::ZelvoNAMAudioProcessor()
    : BaseAudioProcessor(BusesProperties()
                             .withInput("Input", juce::AudioChannelSet::stereo(), true)
                             .withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
    parameterTree =
        std::make_unique<juce::AudioProcessorValueTreeState>(*this, nullptr, "STATE", createParameterLayout());
    // Runs after the tree exists, because binding looks up each parameter by its id.
    bindCaches();
    // Outside the tree, so presets neither store nor mark it.
    addParameter(bypassParameter = new juce::AudioParameterBool({MidiTargets::bypassParameterId, 1}, "Bypass", false));
    // Read from the settings shared by the process, so the last choice made in any instance
    // applies; it defaults to muting.
    tunerMutesOutput = getSettings()->getBoolValue(tunerMutesOutputKey, true);
    postConstructor();
    // Comes last, because it needs both the tree's parameters and bypassParameter.
    createMidiControl();
}

ZelvoNAMAudioProcessor::~ZelvoNAMAudioProcessor()
{
    // midiControl holds pointers to the tree's parameters, so it goes before the tree.
    midiControl.reset();
    parameterTree.reset();
}

juce::AudioProcessorValueTreeState::ParameterLayout ZelvoNAMAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& definition : parameterTable)
        layout.add(createParameter(definition));
    return layout;
}

void ZelvoNAMAudioProcessor::bindCaches()
{
    for (const auto& definition : parameterTable) {
        auto& parameter = *parameterTree->getParameter(definition.id);
        // Each kind names a member of caches through a pointer to member; visit binds that member
        // to its parameter.
        std::visit([&](const auto& kind) { (caches.*kind.cache).bind(parameter); }, definition.kind);
    }
}

void ZelvoNAMAudioProcessor::createMidiControl()
{
    MidiControl::Parameters parameters {};
    // MIDI targets follow parameterTable's order, with bypass in its own slot.
    for (size_t i = 0; i < parameterTable.size(); ++i)
        parameters[i] = parameterTree->getParameter(parameterTable[i].id);
    parameters[MidiTargets::bypass] = bypassParameter;
    midiControl = std::make_unique<MidiControl>(parameters, getPresetsLibrary(), *getSettings(),
                                                [this](bool open) { setTunerActive(open); });
}

void ZelvoNAMAudioProcessor::pollCaches() noexcept
{
    // Called once per piece, so parameter changes take effect at piece boundaries.
    for (const auto& definition : parameterTable)
        std::visit([this](const auto& kind) { (caches.*kind.cache).poll(); }, definition.kind);
}

namespace {

// Message thread: set by the plug-in factory before any processor asks for an editor.
ZelvoNAMAudioProcessor::EditorFactory& installedEditorFactory()
{
    // A function-local static: one factory for the whole process, shared by every processor.
    static ZelvoNAMAudioProcessor::EditorFactory factory;
    return factory;
}

}  // namespace

void ZelvoNAMAudioProcessor::setEditorFactory(EditorFactory factory)
{
    installedEditorFactory() = std::move(factory);
}

bool ZelvoNAMAudioProcessor::hasEditor() const
{
    return installedEditorFactory() != nullptr;
}

juce::AudioProcessorEditor* ZelvoNAMAudioProcessor::createEditor()
{
    return installedEditorFactory() ? installedEditorFactory()(*this) : nullptr;
}

bool ZelvoNAMAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();
    const auto monoOrStereo = [](const juce::AudioChannelSet& set) {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    };
    if (!monoOrStereo(input) || !monoOrStereo(output))
        return false;
    // Mono in with stereo out is accepted, but stereo in with mono out is refused.
    return !(output == juce::AudioChannelSet::mono() && input == juce::AudioChannelSet::stereo());
}

void ZelvoNAMAudioProcessor::prepareToPlay(double sampleRate, int blockSize)
{
    currentSampleRate = sampleRate;
    // Kept at 1 or more, so the splitting loop in processBlock always advances.
    maximumBlockSize = std::max(1, blockSize);
    chain.prepare(sampleRate, blockSize, getTotalNumOutputChannels());
    latencyReporter.update();
    bypassCrossfade.prepare(sampleRate, maximumBlockSize);
    tunerInput.setSampleRate(sampleRate);
    inputMeter.prepare(sampleRate);
    outputMeter.prepare(sampleRate);
    tunerMuteGain.reset(sampleRate, tunerMuteRampSeconds);
    // std::exchange reads and clears the flag together, so the first-start content loads at the
    // first prepare only.
    if (std::exchange(factorySoundPending, false))
        loadFirstStartContent();
}

void ZelvoNAMAudioProcessor::releaseResources()
{
    // The chain keeps its buffers: the next prepareToPlay resizes them only when the shape changes.
}

void ZelvoNAMAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    const auto started = std::chrono::steady_clock::now();
    // MIDI is handled once for the whole host block, before it is split.
    midiControl->handle(midi);
    // Nothing goes out as MIDI.
    midi.clear();
    const int numSamples = buffer.getNumSamples();

    // A host may hand a longer block than prepared (a JACK server can grow its buffer while
    // running): it plays as the prepared-size blocks it is made of. The pieces are views on the
    // buffer; a view of this few channels allocates nothing.
    for (int start = 0; start < numSamples; start += maximumBlockSize) {
        juce::AudioBuffer<float> piece(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                       std::min(maximumBlockSize, numSamples - start));
        processPreparedBlock(piece);
    }

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    // The time of the whole host block is set against its length of numSamples at the current
    // rate.
    recordCpuLoad(elapsed.count(), numSamples, currentSampleRate);
}

void ZelvoNAMAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Host bypass goes through the normal path with the flag set, so the chain and meters keep
    // running and the crossfade reaches the dry signal.
    bypassedByHost = true;
    processBlock(buffer, midi);
    bypassedByHost = false;
}

void ZelvoNAMAudioProcessor::processPreparedBlock(juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = std::min(getTotalNumOutputChannels(), buffer.getNumChannels());
    const int numSamples = buffer.getNumSamples();

    // A newly loaded model takes over only at a piece boundary.
    chain.swapInLoaded();
    pollCaches();

    const juce::ScopedNoDenormals noDenormals;

    if (buffer.getNumChannels() > 0) {
        // Only the first channel feeds the tuner and the input meter.
        tunerInput.write(buffer.getReadPointer(0), numSamples);
        inputMeter.measure(buffer.getArrayOfReadPointers(), 1, numSamples);
    }

    // The dry copy is taken before the input level, so bypass returns the untouched input.
    bypassCrossfade.keepDry(buffer);
    ZelvoDSP::applyLevel(buffer, caches.input);
    for (int channel = 0; channel < channels; ++channel) {
        auto* samples = buffer.getWritePointer(channel);
        juce::FloatVectorOperations::clip(samples, samples, -ZelvoDSP::clipLimit, ZelvoDSP::clipLimit, numSamples);
    }

    // Without a model the level-adjusted, clipped input passes straight on.
    chain.process(buffer, channels);

    ZelvoDSP::applyLevel(buffer, caches.output);
    // The effect is bypassed by either the plug-in's own parameter or the host.
    bypassCrossfade.apply(buffer, channels, bypassParameter->get() || bypassedByHost);

    // Fades to silence over 10 ms while the tuner is open and muting is chosen, and fades back up
    // when either stops.
    tunerMuteGain.setTargetValue(isTunerActive() && getTunerMutesOutput() ? 0.0f : 1.0f);
    tunerMuteGain.applyGain(buffer, numSamples);
    outputMeter.measure(buffer.getArrayOfReadPointers(), channels, numSamples);
}

void ZelvoNAMAudioProcessor::setTunerMutesOutput(bool mutes)
{
    tunerMutesOutput = mutes;
    // Stored in the shared settings, where the next processor's constructor reads it.
    getSettings()->setValue(tunerMutesOutputKey, mutes);
}

void ZelvoNAMAudioProcessor::loadFirstStartContent()
{
    const auto model = factoryContent.getFirstStartModel();
    const auto cabinet = factoryContent.getFirstStartCabinet();
    // A build without factory files starts empty rather than with a load error.
    if (model.existsAsFile())
        setRequestedModelFile(model.getFullPathName());
    // Each file loads only if present, so a missing model does not keep the cabinet from loading.
    if (cabinet.existsAsFile())
        setRequestedIRFile(cabinet.getFullPathName());
}
