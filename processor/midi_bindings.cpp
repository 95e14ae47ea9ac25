/*
 * Maps each controller number to the target it drives through an array of atomics, so the audio
 * thread finds a binding with one relaxed load. Learning is a handshake: the message thread
 * publishes learningTarget, the audio thread offers a controller, and completeLearning binds it.
 * Bindings persist as id=number lines.
 */
#include "processor/midi_bindings.h"

#include "processor/midi_targets.h"

MidiBindings::MidiBindings()
{
    for (auto& target : targets)
        target.store(none);
}

int MidiBindings::targetOf(int controller) const noexcept
{
    if (controller < 0 || controller >= controllerCount)
        return none;
    return targets[static_cast<size_t>(controller)].load(std::memory_order_relaxed);
}

void MidiBindings::offerLearnedController(int controller) noexcept
{
    // The first controller to arrive is the one learned, even when others follow before the
    // message thread binds it.
    int expected = none;
    learnedController.compare_exchange_strong(expected, controller);
}

void MidiBindings::startLearning(int target)
{
    // Clearing the offered controller before publishing the target drops one left over from an
    // earlier learning, so it cannot bind the new target.
    learnedController.store(none);
    learningTarget.store(target);
}

void MidiBindings::cancelLearning()
{
    learningTarget.store(none);
    learnedController.store(none);
}

bool MidiBindings::completeLearning()
{
    const int target = learningTarget.load();
    if (target == none)
        return false;
    // exchange takes and clears the offer in one step; when no controller was offered,
    // learningTarget stays set and learning continues.
    const int controller = learnedController.exchange(none);
    if (controller == none)
        return false;
    learningTarget.store(none);
    bind(target, controller);
    return true;
}

void MidiBindings::bind(int target, int controller)
{
    if (target < 0 || target >= MidiTargets::count || controller < 0 || controller >= controllerCount)
        return;
    // Removing the target's old controller first keeps each target on one controller; storing into
    // the entry replaces whatever target that controller drove.
    forget(target);
    targets[static_cast<size_t>(controller)].store(target);
}

void MidiBindings::forget(int target)
{
    for (auto& bound : targets)
        if (bound.load() == target)
            bound.store(none);
}

int MidiBindings::controllerOf(int target) const
{
    for (int controller = 0; controller < controllerCount; ++controller)
        if (targets[static_cast<size_t>(controller)].load() == target)
            return controller;
    return none;
}

void MidiBindings::readFrom(const juce::PropertySet& settings)
{
    for (auto& target : targets)
        target.store(none);
    for (const auto& line : juce::StringArray::fromLines(settings.getValue(settingsKey))) {
        const auto id = line.upToFirstOccurrenceOf("=", false, false).trim();
        const auto number = line.fromFirstOccurrenceOf("=", false, false).trim();
        // One to three digits keep getIntValue within 0–999; bind() then refuses anything above
        // 127, so a line ending in =200 binds nothing.
        if (number.isEmpty() || number.length() > 3 || !number.containsOnly("0123456789"))
            continue;
        for (int target = 0; target < MidiTargets::count; ++target)
            if (id == MidiTargets::definitionOf(target).id)
                bind(target, number.getIntValue());
    }
}

void MidiBindings::writeTo(juce::PropertySet& settings) const
{
    juce::StringArray lines;
    for (int target = 0; target < MidiTargets::count; ++target)
        if (const int controller = controllerOf(target); controller != none)
            lines.add(juce::String(MidiTargets::definitionOf(target).id) + "=" + juce::String(controller));
    settings.setValue(settingsKey, lines.joinIntoString("\n"));
}
