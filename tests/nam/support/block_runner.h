#pragma once
// Feeds a whole signal through a model in blocks of changing size and collects
// the output. Header-only test helper.
#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

#include "nam/model/dsp.h"

namespace vantrel::test {

// channels x frames.
using FloatSignal = std::vector<std::vector<float>>;

inline FloatSignal random_signal(int channels, std::size_t frames, unsigned seed, float amplitude = 0.5f)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    FloatSignal s(static_cast<std::size_t>(channels), std::vector<float>(frames));
    for (auto& channel : s)
        for (auto& v : channel)
            v = dist(rng);
    return s;
}

// Block sizes cycle through block_sizes; each must be at most the model's max buffer size.
inline FloatSignal process_in_blocks(nam::DSP& model, const FloatSignal& input, const std::vector<int>& block_sizes)
{
    const std::size_t frames = input[0].size();
    FloatSignal output(static_cast<std::size_t>(model.NumOutputChannels()), std::vector<float>(frames));
    std::vector<const float*> in(input.size());
    std::vector<float*> out(output.size());
    std::size_t position = 0;
    for (std::size_t b = 0; position < frames; ++b) {
        const int n = static_cast<int>(
            std::min<std::size_t>(static_cast<std::size_t>(block_sizes[b % block_sizes.size()]), frames - position));
        for (std::size_t c = 0; c < in.size(); ++c)
            in[c] = input[c].data() + position;
        for (std::size_t c = 0; c < out.size(); ++c)
            out[c] = output[c].data() + position;
        model.process(in.data(), out.data(), n);
        position += static_cast<std::size_t>(n);
    }
    return output;
}

}  // namespace vantrel::test
