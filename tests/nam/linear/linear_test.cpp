// Checks the Linear model: layouts and weight counts, both convolution paths against a plain
// dot product, resampling on Reset, its failure texts and allocation-free processing.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "nam/linear/linear.h"
#include "nam/linear/resample.h"
#include "nam/loading/config_values.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/noise.h"

namespace nam {
namespace {

using vantrel::test::uniformNoise;

using linear::LinearImplementation;

// Runs `model` over channel-major signals in blocks of `block` frames.
std::vector<std::vector<float>> run(DSP& model, const std::vector<std::vector<float>>& inputs, int block)
{
    // The frame count comes from the first input, so every input must have the same length.
    const std::size_t frames = inputs.front().size();
    std::vector<std::vector<float>> outputs(model.NumOutputChannels(), std::vector<float>(frames));
    std::vector<const float*> in(inputs.size());
    std::vector<float*> out(outputs.size());
    // The last block may be shorter: 5000 frames in blocks of 500 give ten full blocks, and 700 in
    // blocks of 100 give seven.
    for (std::size_t start = 0; start < frames; start += block) {
        const int count = static_cast<int>(std::min<std::size_t>(block, frames - start));
        for (std::size_t c = 0; c < in.size(); ++c)
            in[c] = inputs[c].data() + start;
        for (std::size_t c = 0; c < out.size(); ++c)
            out[c] = outputs[c].data() + start;
        // Each call gets pointers offset to the block start, so the model sees one continuous
        // signal cut into pieces.
        model.process(in.data(), out.data(), count);
    }
    return outputs;
}

// Causal convolution at frame t, summed in double; taps reaching before frame 0 are skipped as if
// the signal started from silence, so at t = 0 only tap 0 counts.
double dot_reference(const float* response, int taps, const std::vector<float>& input, std::size_t t)
{
    double sum = 0.0;
    for (int j = 0; j < taps && static_cast<std::size_t>(j) <= t; ++j)
        sum += static_cast<double>(response[j]) * input[t - j];
    return sum;
}

TEST(LinearImplementationText, ParsesIgnoringCaseAndNamesValues)
{
    EXPECT_EQ(linear::parse_linear_implementation("Auto"), LinearImplementation::Auto);
    // Both "LEGACY" and "old" are accepted as names of the direct path.
    EXPECT_EQ(linear::parse_linear_implementation("LEGACY"), LinearImplementation::Direct);
    EXPECT_EQ(linear::parse_linear_implementation("old"), LinearImplementation::Direct);
    EXPECT_EQ(linear::parse_linear_implementation("PARTITIONED-FFT"), LinearImplementation::PartitionedFft);
    // Hyphen and underscore spellings both parse.
    EXPECT_EQ(linear::parse_linear_implementation("partitioned_fft"), LinearImplementation::PartitionedFft);
    try {
        linear::parse_linear_implementation("Winograd");
        FAIL() << "expected an error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unsupported Linear implementation: Winograd");
    }
    EXPECT_EQ(linear::linear_implementation_name(LinearImplementation::PartitionedFft), "fft");
    EXPECT_EQ(linear::linear_implementation_name(LinearImplementation::Direct), "direct");
    // A value outside the enum makes the name lookup throw.
    EXPECT_THROW(linear::linear_implementation_name(static_cast<LinearImplementation>(7)), std::runtime_error);
}

TEST(Linear, RejectsBadLayoutsAndWeightCounts)
{
    // The weight count must equal responses x taps plus biases; a null error means construction
    // succeeds.
    struct Case {
        int in, out, taps;
        bool bias;
        std::size_t weights;
        const char* error;  // nullptr: builds
    };
    const char* layout = "Linear requires equal channel counts or one input/output channel";
    const char* count = "Linear parameter count does not match impulse responses and output biases";
    // Traces: 1x3 with bias is 3 responses x 4 taps + 3 biases = 15; 2x1 with bias is 2 x 4 + 1 =
    // 9; 2x2 shares one response, so 4 + 1 = 5; 2x3 is neither equal nor one-sided and gets the
    // layout error.
    const std::vector<Case> cases = {
        {1, 1, 4, true, 5, nullptr},  {2, 2, 4, false, 4, nullptr}, {2, 2, 4, true, 5, nullptr},
        {1, 3, 4, true, 15, nullptr}, {2, 1, 4, true, 9, nullptr},  {2, 1, 4, false, 4, count},
        {1, 1, 4, true, 4, count},    {1, 1, 4, false, 5, count},   {2, 3, 4, false, 8, layout},
    };
    for (const Case& c : cases) {
        const std::vector<float> weights(c.weights, 0.5f);
        try {
            Linear model(c.in, c.out, c.taps, c.bias, weights, LinearImplementation::Auto, 48000.0);
            EXPECT_EQ(c.error, nullptr) << c.in << "x" << c.out << " with " << c.weights;
        } catch (const std::runtime_error& error) {
            ASSERT_NE(c.error, nullptr) << error.what();
            EXPECT_STREQ(error.what(), c.error);
        }
    }
}

// Auto chooses at Reset: 1024 taps stay direct and 1025 switch to the partitioned FFT path, while
// the unknown rate (-1) keeps the tap counts unresampled.
TEST(Linear, AutoSwitchesToPartitionedAboveOneThousandTwentyFourTaps)
{
    for (int taps : {1024, 1025}) {
        Linear model(1, 1, taps, false, std::vector<float>(taps, 0.0f), LinearImplementation::Auto, -1.0);
        model.Reset(48000.0, 64);
        EXPECT_EQ(model.GetActiveImplementation(),
                  taps == 1024 ? LinearImplementation::Direct : LinearImplementation::PartitionedFft);
    }
}

TEST(Linear, BothPathsMatchThePlainDotProductInEveryLayout)
{
    struct Layout {
        int in, out;
    };
    // 1500 taps lie above the Auto threshold, but each path is forced explicitly below, so both
    // are checked at the same length.
    const int taps = 1500;
    for (Layout layout : {Layout {1, 1}, Layout {2, 2}, Layout {1, 2}, Layout {2, 1}}) {
        // Equal channel counts share one response; otherwise there is one per channel of the wider
        // side, so 1x2 and 2x1 both have two.
        const int responses = layout.in == layout.out ? 1 : std::max(layout.in, layout.out);
        // Only one input feeding several outputs gets a bias per output; every other layout has a
        // single bias.
        const int bias_count = layout.in == 1 && layout.out > 1 ? layout.out : 1;
        std::vector<float> weights = uniformNoise(static_cast<std::size_t>(responses) * taps + bias_count, 21);
        std::vector<std::vector<float>> inputs;
        for (int c = 0; c < layout.in; ++c)
            inputs.push_back(uniformNoise(5000, 100 + c));

        std::vector<std::vector<double>> expected(layout.out, std::vector<double>(5000, 0.0));
        // k walks the wider side: 1x2 sends input 0 through response k to output k, 2x1 sums both
        // inputs into output 0, and 2x2 maps channel k to k through response 0.
        for (int k = 0; k < std::max(layout.in, layout.out); ++k) {
            const int input = layout.in == 1 ? 0 : k;
            const int response = responses == 1 ? 0 : k;
            const int output = layout.out == 1 ? 0 : k;
            for (std::size_t t = 0; t < 5000; ++t)
                expected[output][t] += dot_reference(weights.data() + response * taps, taps, inputs[input], t);
        }
        for (int o = 0; o < layout.out; ++o)
            for (double& value : expected[o])
                value += weights[responses * taps + (bias_count == 1 ? 0 : o)];

        for (LinearImplementation implementation :
             {LinearImplementation::Direct, LinearImplementation::PartitionedFft}) {
            Linear model(layout.in, layout.out, taps, true, weights, implementation, 48000.0);
            // Resetting at the stated rate keeps the 1500 taps, so the active path stays the
            // forced one.
            model.Reset(48000.0, 500);
            ASSERT_EQ(model.GetActiveImplementation(), implementation);
            const auto outputs = run(model, inputs, 500);
            // The 2e-3 tolerance covers float rounding of both paths against the double reference.
            for (int o = 0; o < layout.out; ++o)
                for (std::size_t t = 0; t < 5000; ++t)
                    ASSERT_NEAR(outputs[o][t], expected[o][t], 2e-3)
                        << layout.in << "x" << layout.out << " implementation " << static_cast<int>(implementation)
                        << " channel " << o << " t " << t;
        }
    }
}

TEST(Linear, UnitImpulseReturnsInputPlusBiasBeforeAnyReset)
{
    // 300 taps with a unit impulse at tap 0, plus an appended bias of 0.25, make 301 weights.
    std::vector<float> weights(300, 0.0f);
    weights[0] = 1.0f;
    weights.push_back(0.25f);
    const std::vector<std::vector<float>> inputs {uniformNoise(700, 3)};
    for (LinearImplementation implementation : {LinearImplementation::Direct, LinearImplementation::PartitionedFft}) {
        // No Reset is called and the rate is unknown, so the model must process correctly just as
        // constructed.
        Linear model(1, 1, 300, true, weights, implementation, -1.0);
        const auto outputs = run(model, inputs, 100);
        for (std::size_t t = 0; t < 700; ++t)
            ASSERT_NEAR(outputs[0][t], inputs[0][t] + 0.25f, 1e-5) << t;
    }
}

TEST(Linear, ResetResamplesFromTheStoredResponse)
{
    const std::vector<float> taps = uniformNoise(200, 8);
    Linear model(1, 1, 200, false, taps, LinearImplementation::Auto, 48000.0);
    // A known training rate makes the model resample its own stored response on Reset.
    EXPECT_TRUE(model.ResamplesInternally());

    // Doubling the rate doubles the length to 400 taps; each even tap lands on a stored one and is
    // scaled by 48000/96000 = 0.5.
    model.Reset(96000.0, 64);
    const std::vector<float>& doubled = model.GetImpulseResponses().front();
    ASSERT_EQ(doubled.size(), 400u);
    for (std::size_t i = 0; i < 400; i += 2)
        EXPECT_FLOAT_EQ(doubled[i], 0.5f * taps[i / 2]) << i;

    // Going back starts from the stored taps, not from the doubled ones.
    model.Reset(48000.0, 64);
    EXPECT_EQ(model.GetImpulseResponses().front(), taps);

    Linear unknown_rate(1, 1, 200, false, taps, LinearImplementation::Auto, -1.0);
    // With an unknown training rate nothing is resampled, whatever rate Reset is given.
    EXPECT_FALSE(unknown_rate.ResamplesInternally());
    unknown_rate.Reset(96000.0, 64);
    EXPECT_EQ(unknown_rate.GetImpulseResponses().front(), taps);
}

TEST(Linear, CatmullRomInterpolatesBetweenTaps)
{
    // Halfway between taps 1 and 2 of [0, 1, 1, 0]: 1 + 0.5 * 0.5 * (1 + 0.5 * (-1 + 0.5 * 0)) = 1.125.
    const std::vector<float> upsampled = linear::resample_impulse_response({0.0f, 1.0f, 1.0f, 0.0f}, 1.0, 2.0, 100);
    // Four taps at twice the rate give eight; index 3 is source position 1.5, scaled by the 1/2
    // rate ratio.
    ASSERT_EQ(upsampled.size(), 8u);
    EXPECT_FLOAT_EQ(upsampled[3], 0.5f * 1.125f);
    // A length limit of 5 keeps the first five values of the same resampling.
    EXPECT_EQ(linear::resample_impulse_response({0.0f, 1.0f, 1.0f, 0.0f}, 1.0, 2.0, 5),
              std::vector<float>(upsampled.begin(), upsampled.begin() + 5));
    // An empty response still yields one tap.
    EXPECT_EQ(linear::resample_impulse_response({}, 48000.0, 44100.0, 100).size(), 1u);
    // A ratio of ten million would give ten billion taps, so the limit of 64 caps the result.
    EXPECT_EQ(linear::resample_impulse_response(std::vector<float>(1000), 1.0, 1e7, 64).size(), 64u);
    // Zero, NaN and a subnormal rate are refused; 48000 / 1e-320 overflows the double range.
    for (double source_rate : {0.0, std::numeric_limits<double>::quiet_NaN(), 1e-320})
        EXPECT_THROW(linear::resample_impulse_response({1.0f}, source_rate, 48000.0, 64), std::invalid_argument)
            << source_rate;
}

// A 2 KB file stating 2 Hz became 24 million taps at 48 kHz, and most of every block's time.
TEST(Linear, ResamplingStopsAtTheLongestResponseAModelMayKeep)
{
    const std::vector<float> taps = uniformNoise(1000, 3);
    // Going from 2 Hz to 48 kHz is a ratio of 24000, so 1000 taps would become 24 million; the
    // result stops at kMaxReceptiveField.
    Linear model(1, 1, 1000, false, taps, LinearImplementation::Auto, 2.0);
    model.Reset(48000.0, 64);
    const std::vector<float>& response = model.GetImpulseResponses().front();
    ASSERT_EQ(response.size(), static_cast<std::size_t>(kMaxReceptiveField));
    // What is kept is the start of the whole resampling: every 24000th tap falls on a stored one.
    for (std::size_t i = 0; i < response.size(); i += 24000)
        EXPECT_FLOAT_EQ(response[i], static_cast<float>(taps[i / 24000] * (2.0 / 48000.0))) << i;
}

TEST(Linear, InvalidResetChangesNothing)
{
    const std::vector<float> taps = uniformNoise(50, 2);
    struct Case {
        double process_rate;
        int max_buffer;
        const char* error;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const char* rate = "Linear processing sample rate must be finite and positive";
    // Zero, infinite and NaN rates and a negative buffer size each throw invalid_argument, and
    // afterwards the stored response must be untouched.
    for (Case c : {Case {0.0, 64, rate}, Case {infinity, 64, rate}, Case {nan, 64, rate},
                   Case {96000.0, -1, "Linear maximum buffer size must be non-negative"}}) {
        Linear model(1, 1, 50, false, taps, LinearImplementation::Auto, 48000.0);
        try {
            model.Reset(c.process_rate, c.max_buffer);
            FAIL() << "expected an error for rate " << c.process_rate;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
        EXPECT_EQ(model.GetImpulseResponses().front(), taps);
    }
    // A training rate of 0 is accepted at construction and refused only when Reset needs it for
    // resampling.
    Linear bad_training(1, 1, 50, false, taps, LinearImplementation::Auto, 0.0);
    EXPECT_THROW(bad_training.Reset(48000.0, 64), std::invalid_argument);
    Linear model(1, 1, 50, false, taps, LinearImplementation::Auto, 48000.0);
    try {
        // A buffer of 2^27 frames throws length_error, a different type from the invalid_argument
        // cases above.
        model.Reset(48000.0, 1 << 27);
        FAIL() << "expected an error";
    } catch (const std::length_error& error) {
        EXPECT_STREQ(error.what(), "Linear input buffer is too large");
    }
    // SetMaxBufferSize reports a negative size as length_error, unlike Reset's invalid_argument
    // for -1.
    EXPECT_THROW(model.SetMaxBufferSize(-1), std::length_error);
}

TEST(Linear, ProcessingAllocatesNothingAfterReset)
{
    // Skips when the build cannot count allocations.
    VANTREL_SKIP_WITHOUT_ALLOCATION_COUNTING();
    const std::vector<std::vector<float>> inputs {uniformNoise(512, 1), uniformNoise(512, 2)};
    std::vector<std::vector<float>> outputs(2, std::vector<float>(512));
    const float* in[] = {inputs[0].data(), inputs[1].data()};
    float* out[] = {outputs[0].data(), outputs[1].data()};
    // Under Auto, 800 taps resampled from 44100 to 48000 Hz (about 871) stay direct, while 20000
    // (about 21769) take the partitioned path, so both are covered.
    for (int taps : {800, 20000}) {
        // Two equal channels share one response, so taps + 1 weights include the single bias.
        Linear model(2, 2, taps, true, uniformNoise(static_cast<std::size_t>(taps) + 1, 5), LinearImplementation::Auto,
                     44100.0);
        model.Reset(48000.0, 512);
        vantrel::test::AllocationCounter counter;
        // Blocks alternate between the reset maximum of 512 frames and 77, so partial blocks are
        // exercised too.
        for (int block = 0; block < 100; ++block)
            model.process(in, out, block % 2 == 0 ? 512 : 77);
        // The counter records both allocations and frees over the hundred blocks.
        EXPECT_EQ(counter.count(), 0u) << taps;
        EXPECT_EQ(counter.freeCount(), 0u) << taps;
    }
}

}  // namespace

// The input history (32 x receptive field floats per input) was allocated before the weights were
// counted, so a file asking for a huge response with no weights exhausted the memory.
TEST(Linear, HugeReceptiveFieldWithoutWeightsIsRefusedBeforeAllocating)
{
    // INT_MAX, 2^28 and a negative field, each with no weights, must all fail the weight-count
    // check.
    for (int taps : {INT_MAX, 1 << 28, -5}) {
        try {
            Linear model(1, 1, taps, false, {}, LinearImplementation::Auto, 48000.0);
            FAIL() << taps;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Linear parameter count does not match impulse responses and output biases");
        }
    }
    try {
        // 5000 outputs exceed the 1024 channel limit, and the message names both counts.
        Linear model(1, 5000, 1, false, std::vector<float>(1), LinearImplementation::Auto, 48000.0);
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Linear: channel counts must be from 1 to 1024 (got 1 in, 5000 out)");
    }
}
}  // namespace nam
