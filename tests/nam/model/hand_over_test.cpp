// Checks the hand-over with the publishing side acting between the two stores of take(), where a
// preempted audio thread would let it act.
#include "nam/model/hand_over.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// The objects alive now, so that a name pointing at freed memory is seen without reading it.
std::set<const void*>& live_objects()
{
    static std::set<const void*> objects;
    return objects;
}

struct Tracked {
    explicit Tracked(int id_)
        : id(id_)
    {
        live_objects().insert(this);
    }
    ~Tracked() { live_objects().erase(this); }
    int id;
};

// Does what AssetSlot's loader thread and SlimmableWavenet's sizing thread do under their mutex:
// collects and frees what take() replaced, then looks at what last_taken() names.
struct PublisherBetweenStores {
    static inline int visits = 0;

    template <typename Handing> static void between_stores(Handing& hand_over)
    {
        ++visits;
        hand_over.collect().reset();
        const Tracked* taken = hand_over.last_taken();
        EXPECT_TRUE(taken == nullptr || live_objects().count(taken) == 1) << "last_taken() names a freed object";
    }
};

TEST(HandOver, LastTakenNeverNamesWhatThePublishingSideCanFree)
{
    nam::HandOver<Tracked, PublisherBetweenStores> hand_over;
    for (int id = 1; id <= 3; ++id) {
        // What the previous take() replaced goes first, so that this one may move on.
        hand_over.collect().reset();
        hand_over.publish(std::make_unique<Tracked>(id));
        ASSERT_EQ(hand_over.take()->id, id);
        EXPECT_EQ(hand_over.last_taken()->id, id);
    }
    EXPECT_EQ(PublisherBetweenStores::visits, 3);
}

}  // namespace
