/*
 * Decodes channel messages into parameter moves, tuner switching and requests that the audio
 * thread posts as atomics; performPendingRequests exchanges each back to its empty value on the
 * message thread and acts on it. Bindings are reread from the shared settings before they are
 * saved, and preset moves go through presetMover so an editor can confirm them.
 */
#include "processor/midi_control.h"

#include <cstdlib>

namespace {

constexpr int pollMilliseconds = 20;
constexpr int switchThreshold = 64;

}  // namespace

MidiControl::MidiControl(const Parameters& parametersToUse, PresetsLibrary& presetsToUse,
                         juce::PropertySet& settingsToUse, TunerSwitch tunerSwitch)
    : parameters(parametersToUse),
      presets(presetsToUse),
      settings(settingsToUse),
      setTunerOpen(std::move(tunerSwitch))
{
    bindings.readFrom(settings);
    if (auto* broadcaster = dynamic_cast<juce::ChangeBroadcaster*>(&settings))
        broadcaster->addChangeListener(this);
    resetPresetMover();
    startTimer(pollMilliseconds);
}

MidiControl::~MidiControl()
{
    stopTimer();
    if (auto* broadcaster = dynamic_cast<juce::ChangeBroadcaster*>(&settings))
        broadcaster->removeChangeListener(this);
}

void MidiControl::handle(const juce::MidiBuffer& midi) noexcept
{
    for (const auto metadata : midi)
        handle(metadata.data, metadata.numBytes);
    queue.drain([this](const MidiEventQueue::Message& message) { handle(message.bytes.data(), message.size); });
}

void MidiControl::handle(const std::uint8_t* data, int size) noexcept
{
    if (size < 2)
        return;
    // Masking off the low nibble ignores the channel, so bindings answer on any channel; a program
    // change needs only its one data byte, while a controller needs two.
    const int status = data[0] & 0xf0;
    if (status == 0xc0)
        requestedProgram.store(data[1] & 0x7f);
    else if (status == 0xb0 && size >= 3)
        handleController(data[1] & 0x7f, data[2] & 0x7f);
}

void MidiControl::handleController(int controller, int value) noexcept
{
    if (bindings.isLearning()) {
        bindings.offerLearnedController(controller);
        return;
    }
    const int target = bindings.targetOf(controller);
    if (target == MidiBindings::none)
        return;

    const bool high = value >= switchThreshold;
    if (target <= MidiTargets::bypass) {
        const bool isKnob = MidiTargets::definitionOf(target).response == MidiTargets::Response::knob;
        // Knobs map 0–127 linearly onto 0–1 (value 64 gives about 0.504); switches get 1 at 64 and
        // above, else 0.
        setParameter(*parameters[static_cast<size_t>(target)], isKnob ? (float) value / 127.0f : (high ? 1.0f : 0.0f));
    } else if (target == MidiTargets::abState) {
        requestedSlot.store(high ? PresetsLibrary::slotB : PresetsLibrary::slotA);
    } else if (target == MidiTargets::tuner) {
        setTunerOpen(high);
    } else if (high) {
        requestedPresetSteps.fetch_add(target == MidiTargets::nextPreset ? 1 : -1);
    }
}

void MidiControl::setParameter(juce::RangedAudioParameter& parameter, float normalisedValue) noexcept
{
    // A controller resends its value often; an unchanged one would only wake every listener.
    const float snapped = parameter.convertTo0to1(parameter.convertFrom0to1(normalisedValue));
    if (snapped != parameter.getValue())
        parameter.setValueNotifyingHost(snapped);
}

void MidiControl::forget(int target)
{
    // Another instance may have changed the bindings since this one last heard of it.
    bindings.readFrom(settings);
    bindings.forget(target);
    saveBindings();
}

void MidiControl::saveBindings()
{
    bindings.writeTo(settings);
}

void MidiControl::performPendingRequests()
{
    if (bindings.hasLearnedController()) {
        // Rereading first merges bindings another instance saved, so saving the learned one does
        // not overwrite them.
        bindings.readFrom(settings);
        if (bindings.completeLearning())
            saveBindings();
    }

    if (const int slot = requestedSlot.exchange(nothingRequested); slot != nothingRequested)
        presets.switchToSlot(slot);

    if (const int steps = requestedPresetSteps.exchange(0); steps != 0)
        presetMover([library = &presets, steps] {
            for (int i = 0; i < std::abs(steps); ++i)
                steps > 0 ? library->nextPreset() : library->previousPreset();
        });

    if (const int program = requestedProgram.exchange(nothingRequested); program != nothingRequested) {
        const auto& user = presets.getUserList();
        const auto& factory = presets.getFactoryList();
        // With three user presets, program 5 picks factory[2]; with ten presets in all, program 10
        // or above is ignored.
        const auto index = static_cast<size_t>(program);
        if (index < user.size() + factory.size()) {
            const int id = index < user.size() ? user[index].id : factory[index - user.size()].id;
            presetMover([library = &presets, id] { library->loadPreset(id, true); });
        }
    }
}

void MidiControl::setPresetMover(std::function<void(PresetMove)> mover)
{
    presetMover = std::move(mover);
}

void MidiControl::resetPresetMover()
{
    // Nobody to ask: changes the user wanted to be asked about are kept.
    presetMover = [this](PresetMove move) {
        // The move is dropped only when asking is enabled and the current preset is modified;
        // otherwise it runs at once.
        if (!(settings.getBoolValue(PresetsLibrary::askBeforeLeavingKey, false) && presets.isModified()))
            move();
    };
}
