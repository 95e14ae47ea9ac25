// Cabinet convolver: scaling, resampling, truncation, stereo output and the fast path
// against a plain double-precision convolution.
#include "processor/ir_convolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "tests/support/allocation_counter.h"
#include "tests/support/noise.h"

namespace {

using vantrel::test::uniformNoise;

// -18 dB as an amplitude factor, 10^(-18/20) ≈ 0.125893: the scale the tests expect on the taps
// when the rate is unchanged.
const double minus18Db = std::pow(10.0, -18.0 / 20.0);

// Runs a mono signal through the convolver in blocks of the given sizes (cycled).
std::vector<float> convolveInBlocks(IRConvolver& convolver, const std::vector<float>& input,
                                    const std::vector<int>& blocks, int channels = 1)
{
    std::vector<float> output;
    size_t start = 0;
    // Block sizes are cycled, and the last block shrinks to whatever input remains; for example,
    // 1000 samples in blocks of 64 end with a block of 40.
    for (size_t b = 0; start < input.size(); ++b) {
        const int frames =
            static_cast<int>(std::min<size_t>(static_cast<size_t>(blocks[b % blocks.size()]), input.size() - start));
        // The const_cast only fits the float** parameter. Every channel points at the same mono
        // samples, so every output channel must agree, which the loop below checks.
        float* channel = const_cast<float*>(input.data() + start);
        std::vector<float*> inputs(static_cast<size_t>(channels), channel);
        float** result = convolver.process(inputs.data(), channels, frames);
        for (int c = 1; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                EXPECT_EQ(result[c][i], result[0][i]);
        // Only channel 0 is kept, since the others were just shown equal to it.
        output.insert(output.end(), result[0], result[0] + frames);
        start += static_cast<size_t>(frames);
    }
    return output;
}

}  // namespace

TEST(IRConvolver, UnitImpulseAtTheSameRateScalesByMinus18Decibels)
{
    // Source and target rates are both 48 kHz, with two channels and blocks of 64.
    IRConvolver convolver({1.0f}, 48000.0, 48000.0, 2, 64);
    ASSERT_EQ(convolver.getWeights().size(), 1u);
    EXPECT_NEAR(convolver.getWeights()[0], minus18Db, 1e-7);

    const std::vector<float> input = uniformNoise(1000, 1);
    const std::vector<float> output = convolveInBlocks(convolver, input, {64}, 2);
    // 0.125893 is the -18 dB factor above, rounded; with a single tap the output is simply the
    // input scaled.
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR(output[i], input[i] * 0.125893, 1e-6) << i;
}

TEST(IRConvolver, DoubleRateGivesTwiceTheTapsAtHalfTheScale)
{
    const std::vector<float> raw(1000, 1.0f);
    IRConvolver at48(raw, 48000.0, 48000.0, 1, 64);
    IRConvolver at96(raw, 48000.0, 96000.0, 1, 64);
    // From 48 kHz to 96 kHz the taps double, give or take a few at the ends, and each tap is
    // halved. So 2000 taps of half the value sum to what 1000 full taps did, which keeps the gain
    // at DC. Tap 1000 at 96 kHz falls at the same time as tap 500 at 48 kHz.
    EXPECT_EQ(at48.getWeights().size(), 1000u);
    EXPECT_NEAR(static_cast<double>(at96.getWeights().size()), 2000.0, 3.0);
    // Away from the ends the interpolated taps are the raw value, at half the gain.
    EXPECT_NEAR(at96.getWeights()[1000], 0.5 * at48.getWeights()[500], 1e-6);
    EXPECT_NEAR(at96.getTargetSampleRate(), 96000.0, 0.0);

    // Rebuilding for another rate starts again from the raw impulse.
    IRConvolver back(at96, 48000.0, 1, 64);
    // Rebuilt at 48 kHz from the 96 kHz convolver, the taps equal, to the bit, those made directly
    // from the raw impulse.
    EXPECT_EQ(back.getWeights(), at48.getWeights());
}

TEST(IRConvolver, ResamplingInterpolatesSmoothSignalsClosely)
{
    // A slow sine recorded at 44.1 kHz, taken to 48 kHz, stays on the same curve.
    std::vector<float> raw(441);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<float>(std::sin(2.0 * M_PI * 200.0 * static_cast<double>(i) / 44100.0));
    const std::vector<float> resampled = resampleCubic(raw, 44100.0, 48000.0, 0.0);
    ASSERT_GT(resampled.size(), 470u);
    for (size_t j = 0; j < 470; ++j) {
        // Output sample j is checked against the curve at one source period plus j output periods.
        const double t = 1.0 / 44100.0 + static_cast<double>(j) / 48000.0;
        ASSERT_NEAR(resampled[j], std::sin(2.0 * M_PI * 200.0 * t), 1e-4) << j;
    }
    // A negative fourth argument is refused with a runtime_error.
    EXPECT_THROW(resampleCubic(raw, 44100.0, 48000.0, -1.0), std::runtime_error);
}

TEST(IRConvolver, LongImpulsesAreTruncatedTo8192Taps)
{
    const std::vector<float> raw = uniformNoise(10000, 2);
    IRConvolver convolver(raw, 48000.0, 48000.0, 1, 256);
    ASSERT_EQ(convolver.getWeights().size(), 8192u);
    // The first 8192 raw samples survive, each scaled by -18 dB; the rest are dropped.
    for (size_t i = 0; i < 8192; ++i)
        ASSERT_FLOAT_EQ(convolver.getWeights()[i], static_cast<float>(minus18Db * raw[i]));
}

TEST(IRConvolver, EmptyImpulseGivesSilence)
{
    IRConvolver convolver({}, 48000.0, 48000.0, 2, 32);
    // With no taps, the output is silence whatever the input.
    for (float sample : convolveInBlocks(convolver, uniformNoise(100, 3), {32}, 2))
        EXPECT_EQ(sample, 0.0f);
}

TEST(IRConvolver, FastPathMatchesDirectConvolution)
{
    // A cabinet-length impulse recorded at 44.1 kHz: resampled, then truncated at 8192 taps.
    const std::vector<float> raw = uniformNoise(9000, 4, 0.3f);
    // 9000 samples at 44.1 kHz become about 9796 at 48 kHz (9000 × 48000 / 44100), which is more
    // than 8192, so truncation follows resampling.
    IRConvolver convolver(raw, 44100.0, 48000.0, 2, 600);
    const std::vector<float>& taps = convolver.getWeights();
    ASSERT_EQ(taps.size(), 8192u);

    const std::vector<float> input = uniformNoise(30000, 5);
    // Announced and smaller blocks, and one longer than announced.
    const std::vector<float> fast = convolveInBlocks(convolver, input, {256, 256, 17, 100, 256, 1, 600}, 2);

    double worst = 0.0, peak = 0.0;
    for (size_t t = 0; t < input.size(); ++t) {
        double direct = 0.0;
        // The bound k ≤ t treats samples before the start of the input as zero.
        for (size_t k = 0; k < taps.size() && k <= t; ++k)
            direct += static_cast<double>(taps[k]) * input[t - k];
        worst = std::max(worst, std::abs(direct - fast[t]));
        peak = std::max(peak, std::abs(direct));
    }
    // The error is judged against the larger of 1 and the output's peak, so loud passages get room
    // in proportion to their size.
    EXPECT_LT(worst, 1e-5 * std::max(1.0, peak)) << "peak " << peak;
}

TEST(IRConvolver, SteadyProcessingAllocatesNothing)
{
    VANTREL_SKIP_WITHOUT_ALLOCATION_COUNTING();
    IRConvolver convolver(uniformNoise(8192, 6), 48000.0, 48000.0, 2, 128);
    const std::vector<float> input = uniformNoise(128, 7);
    std::vector<float*> inputs(2, const_cast<float*>(input.data()));
    vantrel::test::AllocationCounter counter;
    // Blocks of 64 come on every third call and 128 otherwise; both allocations and frees must
    // stay at zero once the convolver is built.
    for (int block = 0; block < 400; ++block)
        convolver.process(inputs.data(), 2, block % 3 == 0 ? 64 : 128);
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(counter.freeCount(), 0u);
}
