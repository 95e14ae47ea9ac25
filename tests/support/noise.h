#pragma once
// Reproducible noise for test signals and weights: a seed gives the same values on every run.
#include <cstddef>
#include <random>
#include <vector>

namespace vantrel::test {

// Values drawn evenly from [-amplitude, amplitude].
inline std::vector<float> uniformNoise(std::size_t count, unsigned seed, float amplitude = 1.0f)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> distribution(-amplitude, amplitude);
    std::vector<float> values(count);
    for (float& value : values)
        value = distribution(generator);
    return values;
}

// Values drawn from the normal distribution of mean 0 and standard deviation 1.
inline std::vector<float> gaussianNoise(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::normal_distribution<float> distribution(0.0f, 1.0f);
    std::vector<float> values(count);
    for (float& value : values)
        value = distribution(generator);
    return values;
}

}  // namespace vantrel::test
