// Amplifier input routing at the block level: which of the active inputs the device hands over
// reaches the processor, for each choice and set of active inputs.
#include <gtest/gtest.h>

#include <vector>

#include "app/amp_input_routing.h"

namespace {

TEST(AmpInputRouting, GivesTheChosenInputToEveryProcessorInputWhenItIsActive)
{
    // Devices hand over only their active inputs, lowest first: these stand for them.
    const float first = 1.0f, second = 2.0f, third = 3.0f;
    const float* const handedOver[] = {&first, &second, &third};

    struct Case {
        int chosen;
        std::vector<int> active;  // device inputs counted from 0
        int numHandedOver;
        std::vector<float> expected;  // what each processor input receives
    };
    const Case cases[] = {
        {AmpInputRouting::firstActiveInput, {0, 1}, 2, {1.0f, 2.0f}},  // as before: unchanged
        {2, {0, 1}, 2, {2.0f, 2.0f}},           // input 2 of a two-input interface
        {1, {0, 1}, 2, {1.0f, 1.0f}},
        {4, {1, 3}, 2, {2.0f, 2.0f}},           // the second active input is device input 4
        {3, {0, 1, 2}, 3, {3.0f, 3.0f}},
        {2, {0}, 1, {1.0f}},                    // chosen but off: unchanged
        {9, {0, 1}, 2, {1.0f, 2.0f}},           // no such input
        {2, {0, 1}, 1, {1.0f}},                 // the device handed over fewer than it said
    };
    for (const auto& [chosen, active, numHandedOver, expected] : cases) {
        AmpInputRouting routing;
        juce::BigInteger activeInputs;
        for (const int input : active)
            activeInputs.setBit(input);
        routing.setActiveInputs(activeInputs);
        routing.setChosenInput(chosen);
        const auto routed = routing.route(handedOver, numHandedOver);
        ASSERT_EQ(routed.numChannels, (int) expected.size()) << "choice " << chosen;
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(*routed.channels[i], expected[i]) << "choice " << chosen << ", processor input " << i;
    }
}

}  // namespace
