#pragma once
// The DI that the factory models are trained and judged on: a synthesised guitar played in
// phrases (single notes across the neck, strummed chords, palm-muted riffs, picking from soft
// to hard, sine sweeps, silence), mono at 48 kHz. The same part always gives the same samples.
// Any thread; allocates.
#include <cstdint>
#include <vector>

namespace VantrelFactory {

constexpr double kFactorySampleRate = 48000.0;

enum class DiPart {
    training,  // what the trainer fits the models to
    heldOut,  // never trained on: the models are judged on it
};

struct DiPlan {
    std::uint64_t seed;
    double seconds;
};

DiPlan planOf(DiPart part);

std::vector<float> renderTrainingDi(DiPart part);

}  // namespace VantrelFactory
