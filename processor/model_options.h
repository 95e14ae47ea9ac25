#pragma once
// What the chain does with a model's own metadata, each off by default so that a model plays
// exactly as it always has: run it at the sample rate it declares, bring its declared loudness
// to a common one, drive it as at its capture interface given the player's interface level.
// A plain value; ModelSettings keeps it, the chain reads it.
#include <optional>

struct ModelOptions {
    bool matchSampleRate = false;
    bool normaliseLoudness = false;
    bool calibrateInput = false;
    // dBu at 0 dBFS of the player's interface, when entered.
    std::optional<double> interfaceLevelDbu;

    bool operator==(const ModelOptions&) const = default;
};
