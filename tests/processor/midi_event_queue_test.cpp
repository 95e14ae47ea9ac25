// The queue that carries MIDI from another thread to the audio thread: order kept, a full queue
// and long messages dropped, neither end allocating.
#include <gtest/gtest.h>

#include <vector>

#include "processor/midi_event_queue.h"
#include "tests/support/allocation_counter.h"

namespace {

TEST(MidiEventQueue, KeepsOrderDropsWhatDoesNotFitAndAllocatesNothing)
{
    VANTREL_SKIP_WITHOUT_ALLOCATION_COUNTING();
    MidiEventQueue queue;
    std::vector<int> drained;
    drained.reserve(MidiEventQueue::capacity);
    const std::uint8_t sysex[] = {0xf0, 0x7e, 0x7f, 0x09, 0xf7};

    vantrel::test::AllocationCounter counter;
    // The fifo keeps one slot free to tell full from empty.
    int accepted = 0;
    for (int i = 0; i < MidiEventQueue::capacity + 10; ++i) {
        const std::uint8_t change[] = {0xb0, 7, (std::uint8_t) (i % 128)};
        accepted += queue.push(change, 3);
    }
    EXPECT_FALSE(queue.push(sysex, 5)) << "longer than three bytes";
    EXPECT_FALSE(queue.push(sysex, 0));
    queue.drain([&](const MidiEventQueue::Message& message) { drained.push_back(message.bytes[2]); });
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(counter.freeCount(), 0u);

    EXPECT_EQ(accepted, MidiEventQueue::capacity - 1);
    ASSERT_EQ((int) drained.size(), accepted);
    for (int i = 0; i < accepted; ++i)
        ASSERT_EQ(drained[(size_t) i], i % 128) << i;

    // Drained, it takes messages again.
    const std::uint8_t change[] = {0xc0, 5};
    EXPECT_TRUE(queue.push(change, 2));
    int size = 0;
    queue.drain([&](const MidiEventQueue::Message& message) { size = message.size; });
    EXPECT_EQ(size, 2);
}

}  // namespace
