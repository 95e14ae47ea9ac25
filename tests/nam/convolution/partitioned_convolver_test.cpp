// Checks the zero-latency partitioned convolution against a plain dot product, and its plans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "nam/convolution/partitioned_convolver.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/noise.h"

namespace nam::convolution {
namespace {

using vantrel::test::gaussianNoise;

// A decaying random response, like a room or a cabinet.
std::vector<float> decaying_response(int length, unsigned seed)
{
    // The envelope exp(-3 · tap / length) ends near e^-3 of its start, whatever the length.
    std::vector<float> response = gaussianNoise(static_cast<std::size_t>(length), seed);
    for (int tap = 0; tap < length; ++tap)
        response[tap] *= std::exp(-3.0f * static_cast<float>(tap) / static_cast<float>(length));
    return response;
}

// Direct causal convolution in double precision. It stops at t + 1 taps because input before frame
// 0 counts as zero: at t = 2 it sums three products.
double reference_sample(const std::vector<float>& response, const std::vector<float>& input, std::size_t t)
{
    double sum = 0.0;
    const std::size_t taps = std::min(response.size(), t + 1);
    for (std::size_t j = 0; j < taps; ++j)
        sum += static_cast<double>(response[j]) * input[t - j];
    return sum;
}

// The error of an FFT convolution grows with the response's size. The L2 norm lets the tolerances
// below scale with it.
double response_energy_scale(const std::vector<float>& response)
{
    double energy = 0.0;
    for (float tap : response)
        energy += static_cast<double>(tap) * tap;
    return std::sqrt(energy);
}

// Feeds the input in `block`-frame calls, with a shorter final call when the length is not a
// multiple of it.
std::vector<float> convolve_in_blocks(PartitionedConvolver& convolver, const std::vector<float>& input, int block)
{
    std::vector<float> output(input.size(), 0.0f);
    for (std::size_t start = 0; start < input.size(); start += static_cast<std::size_t>(block)) {
        const int frames = static_cast<int>(std::min<std::size_t>(block, input.size() - start));
        convolver.process(input.data() + start, output.data() + start, frames);
    }
    return output;
}

// Each case gives the expected head length and stages for a response length. A 100-tap response
// expects a head of 100 and no stages.
TEST(PartitionPlan, MatchesTheLengthTable)
{
    struct Case {
        int length;
        int head;
        std::vector<PartitionStage> stages;
    };
    const std::vector<Case> cases = {
        {100, 100, {}},
        {1000, 128, {{128, 128, 3}, {512, 256, 2}}},
        {1025, 128, {{128, 128, 3}, {512, 256, 2}, {1024, 512, 1}}},
        {48000,
         64,
         {{64, 64, 3},
          {256, 128, 2},
          {512, 256, 2},
          {1024, 512, 2},
          {2048, 1024, 2},
          {4096, 2048, 2},
          {8192, 4096, 10}}},
    };
    for (const Case& c : cases) {
        const PartitionPlan plan = make_partition_plan(c.length);
        EXPECT_EQ(plan.head_length, c.head) << c.length;
        EXPECT_EQ(plan.stages, c.stages) << c.length;
    }
    // Even a 300000-tap response is expected to use blocks of at most 8192.
    EXPECT_EQ(partition_table_row(300000).largest_block, 8192);
}

TEST(PartitionedConvolver, MatchesDirectConvolutionAcrossTableRowsAndBlockSizes)
{
    // The lengths sit on and just past powers of two, where the plan gains a stage.
    for (int length : {1, 100, 1024, 1025, 2048, 2049, 8192, 48000}) {
        const std::vector<float> response = decaying_response(length, 7u + static_cast<unsigned>(length));
        // Long enough for every stage, including the last partitions, to reach the output.
        const std::vector<float> input = gaussianNoise(static_cast<std::size_t>(length) + 9000, 3);
        // The term scaled by the response norm allows for FFT rounding. The small absolute floor
        // covers a one-tap response with a tiny norm.
        const double tolerance = 2e-5 * response_energy_scale(response) + 1e-6;
        // The longest response is checked on a stride of samples to keep the reference affordable.
        const std::size_t stride = length > 10000 ? 7 : 1;
        std::vector<double> reference(input.size());
        for (std::size_t t = 0; t < input.size(); t += stride)
            reference[t] = reference_sample(response, input, t);
        // 1 and 500 are not powers of two. 4096 is far longer than the 1- and 100-tap responses.
        for (int block : {1, 64, 500, 4096}) {
            PartitionedConvolver convolver(response, block);
            const std::vector<float> output = convolve_in_blocks(convolver, input, block);
            double worst = 0.0;
            for (std::size_t t = 0; t < input.size(); t += stride)
                worst = std::max(worst, std::abs(output[t] - reference[t]));
            EXPECT_LT(worst, tolerance) << "length " << length << ", block " << block;
        }
    }
}

TEST(PartitionedConvolver, AddingFormAccumulatesAndCallsLongerThanTheBlockSizeWork)
{
    const std::vector<float> response = decaying_response(3000, 11);
    const std::vector<float> input = gaussianNoise(6000, 5);
    PartitionedConvolver convolver(response, 64);
    std::vector<float> output(input.size(), 1.0f);
    // One call with all 6000 frames, far more than the block size of 64. The output starts at 1 so
    // that adding shows as 1 + convolution rather than overwriting.
    convolver.process_adding(input.data(), output.data(), static_cast<int>(input.size()));
    const double tolerance = 2e-5 * response_energy_scale(response);
    for (std::size_t t = 0; t < input.size(); t += 13)
        EXPECT_NEAR(output[t], 1.0 + reference_sample(response, input, t), tolerance) << t;
}

TEST(PartitionedConvolver, ResetForgetsHistory)
{
    const std::vector<float> response = decaying_response(5000, 2);
    const std::vector<float> input = gaussianNoise(12000, 9);
    PartitionedConvolver convolver(response, 128);
    const std::vector<float> first = convolve_in_blocks(convolver, input, 128);
    convolver.reset();
    const std::vector<float> second = convolve_in_blocks(convolver, input, 128);
    // The comparison is exact, not near: after reset the same input must give bit-identical
    // output.
    EXPECT_EQ(first, second);
}

TEST(PartitionedConvolver, ProcessingAllocatesNothing)
{
    VANTREL_SKIP_WITHOUT_ALLOCATION_COUNTING();
    const std::vector<float> response = decaying_response(48000, 4);
    const std::vector<float> input = gaussianNoise(512, 1);
    std::vector<float> output(512);
    PartitionedConvolver convolver(response, 512);
    vantrel::test::AllocationCounter counter;
    for (int block = 0; block < 200; ++block)
        convolver.process(input.data(), output.data(), 512);
    // reset is inside the counted span, so it must not allocate either.
    convolver.reset();
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(counter.freeCount(), 0u);
}

}  // namespace
}  // namespace nam::convolution
