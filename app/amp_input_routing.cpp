#include "app/amp_input_routing.h"

#include <bit>

void AmpInputRouting::setActiveInputs(const juce::BigInteger& activeInputs) noexcept
{
    std::uint64_t mask = 0;
    for (int input = 0; input < trackedInputs; ++input)
        if (activeInputs[input])
            mask |= std::uint64_t {1} << input;
    activeInputMask.store(mask);
}

AmpInputRouting::Inputs AmpInputRouting::route(const float* const* activeInputs, int numActiveInputs) noexcept
{
    const int chosen = chosenInput.load();
    const auto mask = activeInputMask.load();
    if (chosen <= firstActiveInput || chosen > trackedInputs || (mask & (std::uint64_t {1} << (chosen - 1))) == 0)
        return {activeInputs, numActiveInputs};
    // The device hands over its active inputs only, in order: the chosen one comes after as
    // many as are active below it.
    const int position = std::popcount(mask & ((std::uint64_t {1} << (chosen - 1)) - 1));
    if (position >= numActiveInputs)
        return {activeInputs, numActiveInputs};
    routed.fill(activeInputs[position]);
    return {routed.data(), processorInputs};
}
