#pragma once
// A fixed queue of short MIDI messages (three bytes at most) from one producer thread to one
// consumer thread: how MIDI that arrives outside the host's MIDI buffer, such as the program's
// JACK MIDI port, reaches the audio thread.
// Both ends are lock-free and allocate nothing; a message that finds the queue full is dropped,
// and so is anything longer than three bytes (system exclusive), which nothing here reads.
#include <algorithm>
#include <array>
#include <cstdint>

#include <juce_core/juce_core.h>

class MidiEventQueue {
public:
    // Holds one message less than this: the fifo keeps a slot free to tell full from empty.
    static constexpr int capacity = 256;

    struct Message {
        std::array<std::uint8_t, 3> bytes {};
        int size = 0;
    };

    // Producer thread. False when the message was dropped.
    bool push(const std::uint8_t* data, int size) noexcept
    {
        if (size < 1 || size > 3)
            return false;
        const auto scope = fifo.write(1);
        if (scope.blockSize1 == 0)
            return false;
        auto& message = messages[static_cast<size_t>(scope.startIndex1)];
        std::copy(data, data + size, message.bytes.begin());
        message.size = size;
        return true;
    }

    // Consumer thread: hands each queued message to handle, oldest first.
    template <typename Handler>
    void drain(Handler&& handle) noexcept
    {
        const auto scope = fifo.read(fifo.getNumReady());
        scope.forEach([&](int index) { handle(messages[static_cast<size_t>(index)]); });
    }

private:
    juce::AbstractFifo fifo {capacity};
    std::array<Message, capacity> messages;
};
