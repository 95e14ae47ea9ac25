/*
 * Resamples an impulse response by treating its taps as points on a Catmull-Rom curve and reading
 * that curve at each output tap's position, measured in source taps. Every value is multiplied by
 * source_rate / target_rate.
 */
#include "nam/linear/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "nam/kernels/catmull_rom.h"

namespace nam::linear {

std::vector<float> resample_impulse_response(const std::vector<float>& taps, double source_rate, double target_rate,
                                             int max_length)
{
    const double ratio = target_rate / source_rate;
    // Every comparison with NaN is false, so NaN rates are refused here too, as is a ratio that
    // overflows to infinity.
    if (!(source_rate > 0.0 && target_rate > 0.0 && std::isfinite(ratio) && ratio > 0.0))
        throw std::invalid_argument("Linear resampling needs finite, positive sample rates");
    // Example: 100 taps from 44100 Hz to 48000 Hz give ratio 1.088 and ceil(108.8) = 109 outputs,
    // or fewer if max_length is smaller.
    const double length =
        std::min(std::ceil(ratio * static_cast<double>(taps.size())), static_cast<double>(max_length));
    const auto count = static_cast<std::int64_t>(std::max(length, 1.0));
    const auto tap_count = static_cast<std::int64_t>(taps.size());
    auto tap = [&](std::int64_t index) -> double {
        return index >= 0 && index < tap_count ? static_cast<double>(taps[static_cast<std::size_t>(index)]) : 0.0;
    };
    // Each tap of the faster rate covers less time, so the response is scaled down to keep its gain.
    const double gain = source_rate / target_rate;
    std::vector<float> resampled(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        // With ratio 2, output 3 lies at 1.5, so j = 1 and d = 0.5, and the curve draws on taps 0
        // to 3; taps outside the response read as zero.
        const double position = static_cast<double>(i) / ratio;
        const double whole = std::floor(position);
        const double d = position - whole;
        const auto j = static_cast<std::int64_t>(whole);
        const double value = catmull_rom(tap(j - 1), tap(j), tap(j + 1), tap(j + 2), d);
        resampled[static_cast<std::size_t>(i)] = static_cast<float>(value * gain);
    }
    return resampled;
}

}  // namespace nam::linear
