#pragma once
// A small seeded random generator whose numbers are the same on every compiler and standard
// library (the standard distributions are not), so that a seed always gives the same audio.
// Header-only; not thread-safe: one generator per user.
#include <cstdint>

namespace VantrelFactory {

class Random {
public:
    explicit Random(std::uint64_t seed)
        : state(seed)
    { }

    std::uint64_t next()
    {
        // splitmix64: full period, passes the usual statistical batteries, one line of state.
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1), from the top 53 bits.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    double between(double low, double high) { return low + (high - low) * uniform(); }

    // Uniform in [0, count).
    int below(int count) { return static_cast<int>(uniform() * count); }

    bool chance(double probability) { return uniform() < probability; }

private:
    std::uint64_t state;
};

}  // namespace VantrelFactory
