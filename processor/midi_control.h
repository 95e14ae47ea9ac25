#pragma once
// Acts on incoming MIDI: a program change chooses a preset, a bound controller moves its
// parameter or performs its action, and a controller that arrives while learning gets bound.
// Program change n chooses the n-th preset (from 0) in the preset menu's order: the user
// presets, then the factory ones; a number past the end is ignored. MIDI never reaches the
// audio itself.
// Audio thread: handle(), which allocates nothing and never waits. Parameters change through
// their parameter objects; everything else is posted as atomics for the message thread, where a
// 20 ms timer (or a test) runs performPendingRequests(). Message thread: the rest.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/presets_library.h"
#include "processor/midi_bindings.h"
#include "processor/midi_event_queue.h"
#include "processor/midi_targets.h"

class MidiControl : private juce::Timer, private juce::ChangeListener {
public:
    // The parameters a controller can move, by target number: the tree's in their table's order,
    // then bypass.
    using Parameters = std::array<juce::RangedAudioParameter*, MidiTargets::bypass + 1>;

    // Opens or closes the tuner; called on the audio thread, so it must neither wait nor allocate.
    using TunerSwitch = std::function<void(bool)>;

    // Reads the bindings from settings, where they are written back when they change; a settings
    // store that broadcasts its changes brings in what other instances of the process learn.
    MidiControl(const Parameters& parameters, PresetsLibrary& presets, juce::PropertySet& settings,
                TunerSwitch setTunerOpen);
    ~MidiControl() override;

    // Audio thread: the host's MIDI, then whatever arrived through the other-thread queue.
    void handle(const juce::MidiBuffer& midi) noexcept;
    // Filled by a MIDI input of the program's own, drained by handle(MidiBuffer).
    MidiEventQueue& getQueue() noexcept { return queue; }

    // Message thread.
    void startLearning(int target) { bindings.startLearning(target); }
    void cancelLearning() { bindings.cancelLearning(); }
    int getLearningTarget() const { return bindings.getLearningTarget(); }
    int controllerOf(int target) const { return bindings.controllerOf(target); }
    void forget(int target);
    // Completes a learning, chooses requested presets and states; also run by the timer.
    void performPendingRequests();

    // How a move to another preset is made: the editor asks first when the user wants that
    // (see PresetCommands); without one, a modified preset stays when asking is on.
    using PresetMove = std::function<void()>;
    void setPresetMover(std::function<void(PresetMove)> mover);
    void resetPresetMover();

private:
    void timerCallback() override { performPendingRequests(); }
    void changeListenerCallback(juce::ChangeBroadcaster*) override { bindings.readFrom(settings); }
    void handle(const std::uint8_t* data, int size) noexcept;
    void handleController(int controller, int value) noexcept;
    void setParameter(juce::RangedAudioParameter& parameter, float normalisedValue) noexcept;
    void saveBindings();

    const Parameters parameters;
    PresetsLibrary& presets;
    juce::PropertySet& settings;
    const TunerSwitch setTunerOpen;
    MidiBindings bindings;
    MidiEventQueue queue;
    std::function<void(PresetMove)> presetMover;

    static constexpr int nothingRequested = -1;
    std::atomic<int> requestedProgram {nothingRequested};
    std::atomic<int> requestedSlot {nothingRequested};
    std::atomic<int> requestedPresetSteps {0};

    JUCE_DECLARE_NON_COPYABLE(MidiControl)
};
