#pragma once
// Which MIDI controller (CC 0–127, on any channel) drives which target (MidiTargets), and the
// target waiting to learn one. A controller drives one target and a target follows one
// controller: binding either again replaces the old binding.
// Audio thread: targetOf(), isLearning(), offerLearnedController(). Message thread: everything
// else. Every datum both threads touch is an atomic, so neither side waits or allocates.
#include <array>
#include <atomic>

#include <juce_core/juce_core.h>

class MidiBindings {
public:
    static constexpr int none = -1;
    static constexpr int controllerCount = 128;
    // The settings key: one "target=controller" line per binding.
    static constexpr const char* settingsKey = "MidiBindings";

    MidiBindings();

    // Audio thread.
    int targetOf(int controller) const noexcept;
    bool isLearning() const noexcept { return learningTarget.load(std::memory_order_relaxed) != none; }
    // A controller that arrived while learning, for the message thread to bind; the first wins.
    void offerLearnedController(int controller) noexcept;

    // Message thread. The next controller received binds the target.
    void startLearning(int target);
    void cancelLearning();
    int getLearningTarget() const { return learningTarget.load(); }
    // Whether a controller was offered while learning, waiting for completeLearning().
    bool hasLearnedController() const { return learnedController.load() != none; }
    // Binds the controller offered while learning; true when one was bound.
    bool completeLearning();

    void bind(int target, int controller);
    void forget(int target);
    int controllerOf(int target) const;

    // Lines naming an unknown target or a controller outside 0–127 are skipped.
    void readFrom(const juce::PropertySet& settings);
    void writeTo(juce::PropertySet& settings) const;

private:
    std::array<std::atomic<int>, controllerCount> targets;
    std::atomic<int> learningTarget {none};
    std::atomic<int> learnedController {none};
};
