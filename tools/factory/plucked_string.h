#pragma once
// One plucked guitar string, synthesised as a delay-line loop (a noise burst shaped by pick
// strength and position, circulating through a lossy averaging filter). Any thread; allocates.
#include <vector>

#include "tools/factory/random.h"

namespace VantrelFactory {

struct PluckedNote {
    double startSeconds = 0.0;
    double frequency = 110.0;
    double holdSeconds = 1.0;  // the string rings this long, then a finger damps it
    double velocity = 0.5;  // 0 = softest pick, 1 = hardest: louder and brighter
    bool palmMuted = false;  // short, dull decay
};

// Adds the note to out (samples at sampleRate), clipped to its length. The random generator
// supplies the pick noise and the pick position.
void addPluckedNote(const PluckedNote& note, double sampleRate, Random& random, std::vector<double>& out);

}  // namespace VantrelFactory
