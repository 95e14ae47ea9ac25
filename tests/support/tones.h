#pragma once
// Test signals a tuner reads: steady sine tones and a plucked string as a pickup gives it
// (harmonics with random phases, each dying away faster the higher it lies, a little hiss).
// Each is generated from a start time, so a signal can be cut into blocks.
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace vantrel::test {

// frequency shifted by cents.
inline double detuned(double frequency, double cents)
{
    return frequency * std::pow(2.0, cents / 1200.0);
}

inline std::vector<float> sineTone(double frequency, double sampleRate, int count, float amplitude = 0.5f,
                                   double startSeconds = 0.0)
{
    std::vector<float> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double t = startSeconds + i / sampleRate;
        samples[static_cast<size_t>(i)] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * t));
    }
    return samples;
}

// A string plucked at time 0, read from startSeconds on: up to 16 harmonics below 10 kHz,
// harmonic h at 1/h of the fundamental's level and dying away at (1 + 0.7 h) per second, with
// hiss 60 dB below the pluck.
inline std::vector<float> pluckedString(double frequency, double sampleRate, int count, double startSeconds,
                                        unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * std::numbers::pi);
    std::normal_distribution<double> hiss(0.0, 0.0003);
    std::vector<double> phases;
    for (int h = 1; h <= 16 && h * frequency < 10000.0; ++h)
        phases.push_back(phase(generator));

    std::vector<float> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double t = startSeconds + i / sampleRate;
        double value = 0.0;
        for (size_t k = 0; k < phases.size(); ++k) {
            const double h = static_cast<double>(k + 1);
            value += std::exp(-t * (1.0 + 0.7 * h)) / h * std::sin(2.0 * std::numbers::pi * h * frequency * t + phases[k]);
        }
        samples[static_cast<size_t>(i)] = static_cast<float>(0.3 * value + hiss(generator));
    }
    return samples;
}

}  // namespace vantrel::test
