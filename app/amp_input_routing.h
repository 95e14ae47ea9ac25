#pragma once
// Which of the device's inputs feeds the amplifier. By default the active inputs reach the
// processor as the device hands them over, so the first active one feeds the amplifier; a
// chosen input (input 2 of a two-input interface, say) is given to every processor input
// instead, so that it alone is played.
// Message thread: setChosenInput(). The thread that starts the device: setActiveInputs().
// Audio thread: route(), which neither allocates nor waits: both choices are atomics.
#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

class AmpInputRouting {
public:
    // The setting's value for "the first active input".
    static constexpr int firstActiveInput = 0;
    // As many inputs as the processor has.
    static constexpr int processorInputs = 2;

    // A device input counted from 1, or firstActiveInput.
    void setChosenInput(int inputNumber) noexcept { chosenInput.store(inputNumber); }
    int getChosenInput() const noexcept { return chosenInput.load(); }
    // The device's active inputs, as it starts or its setup changes.
    void setActiveInputs(const juce::BigInteger& activeInputs) noexcept;

    struct Inputs {
        const float* const* channels;
        int numChannels;
    };
    // What the processor is given of the device's active inputs, the lowest first. The chosen
    // input, when active; else the inputs unchanged.
    Inputs route(const float* const* activeInputs, int numActiveInputs) noexcept;

private:
    // The first 64 inputs, which cover any interface a guitar is plugged into.
    static constexpr int trackedInputs = 64;

    std::atomic<int> chosenInput {firstActiveInput};
    std::atomic<std::uint64_t> activeInputMask {0};
    std::array<const float*, processorInputs> routed {};
};
