#pragma once
// Catmull-Rom resampling of an impulse response from the rate it was recorded at to the rate it
// will run at, scaled so that its gain is unchanged. Allocates; not for the audio thread.
#include <vector>

namespace nam::linear {

// Result length is ceil(target_rate / source_rate * taps.size()), at least 1 and at most
// max_length (>= 1): only the taps kept are computed. Throws std::invalid_argument
// "Linear resampling needs finite, positive sample rates" otherwise.
std::vector<float> resample_impulse_response(const std::vector<float>& taps, double source_rate, double target_rate,
                                             int max_length);

}  // namespace nam::linear
