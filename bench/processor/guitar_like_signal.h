#pragma once
// A steady mix of a low note, an overtone and some upper content at guitar level, the input every
// processor benchmark plays.
#include <cmath>
#include <vector>

namespace vantrel::bench {

inline std::vector<float> guitarLikeSignal(int frames)
{
    std::vector<float> signal(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        signal[static_cast<size_t>(i)] =
            0.3f * std::sin(0.0144f * i) + 0.1f * std::sin(0.051f * i) + 0.02f * std::sin(0.31f * i);
    return signal;
}

}  // namespace vantrel::bench
