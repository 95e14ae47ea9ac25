// Checks the ConvNet against a plain-loop reference built from the convolution formulas, its
// weight counts and failure texts, the folded batch norm, and allocation-free processing.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <vector>

#include "nam/convnet/convnet.h"
#include "nam/loading/loader.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/noise.h"

namespace nam::convnet {
namespace {

using vantrel::test::uniformNoise;

// Counts the flat weight list a ConvNet of this shape takes. Each block has two taps of block_in ×
// channels / groups weights, then either one bias per channel or a batch norm of four values per
// channel plus one epsilon. The head has out × channels weights plus out biases. For in 1, out 1,
// channels 2, dilations {1, 2, 4} without batch norm: 6 + 10 + 10 + 3 = 29.
long weight_count(int in, int out, int channels, const std::vector<int>& dilations, bool batchnorm, int groups)
{
    long count = 0;
    for (std::size_t i = 0; i < dilations.size(); ++i) {
        const int block_in = i == 0 ? in : channels;
        // The multiplication comes before the division by groups. Only the first block reads the
        // model's inputs; every later block reads the previous block's channels.
        count += 2L * block_in * channels / groups + (batchnorm ? 4L * channels + 1 : channels);
    }
    return count + static_cast<long>(out) * channels + out;
}

using Signal = std::vector<std::vector<double>>;  // channels x frames

// Whole-signal ConvNet in double precision: each block is y(t) = W0 x(t - d) + W1 x(t) + b with
// block-diagonal groups, then the batch norm, then tanh; then the head.
Signal reference_convnet(const Signal& input, int channels, const std::vector<int>& dilations, bool batchnorm,
                         int groups, int out, const std::vector<float>& weights)
{
    // Cursor into the flat weights. The reads below must follow the same order the ConvNet itself
    // uses, or the comparison fails.
    std::size_t at = 0;
    Signal x = input;
    const std::size_t frames = input[0].size();
    for (int d : dilations) {
        const int in = static_cast<int>(x.size());
        const int in_group = in / groups, out_group = channels / groups;
        // w[k][output][input] is dense with zeros outside the diagonal group blocks. So the sum
        // below can run over every input channel whatever the grouping.
        std::vector<std::vector<std::vector<double>>> w(
            2, std::vector<std::vector<double>>(channels, std::vector<double>(in, 0.0)));
        // The read order is group, output row, input column, and then the two taps together. Tap 0
        // multiplies x(t - d) and tap 1 multiplies x(t). With groups 2, in 2 and channels 4, group
        // 1's first row lands in w[k][2][1].
        for (int g = 0; g < groups; ++g)
            for (int j = 0; j < out_group; ++j)
                for (int i = 0; i < in_group; ++i)
                    for (int k = 0; k < 2; ++k)
                        w[k][g * out_group + j][g * in_group + i] = weights[at++];
        std::vector<double> bias(channels, 0.0);
        // With batch norm there is no convolution bias in the list; the norm's offset takes its
        // place.
        if (!batchnorm)
            for (double& b : bias)
                b = weights[at++];
        Signal y(channels, std::vector<double>(frames, 0.0));
        for (int o = 0; o < channels; ++o)
            for (std::size_t t = 0; t < frames; ++t) {
                double sum = bias[o];
                for (int i = 0; i < in; ++i) {
                    sum += w[1][o][i] * x[i][t];
                    // A delayed tap reaching before frame 0 adds nothing, as if the history were
                    // silent.
                    if (t >= static_cast<std::size_t>(d))
                        sum += w[0][o][i] * x[i][t - d];
                }
                y[o][t] = sum;
            }
        if (batchnorm) {
            std::vector<double> mean(channels), variance(channels), gamma(channels), beta(channels);
            // Each block's norm stores all means, then all variances, then all scales, then all
            // offsets, followed by a single epsilon.
            for (auto* values : {&mean, &variance, &gamma, &beta})
                for (double& v : *values)
                    v = weights[at++];
            const double epsilon = weights[at++];
            for (int o = 0; o < channels; ++o)
                for (double& v : y[o])
                    v = (v - mean[o]) / std::sqrt(variance[o] + epsilon) * gamma[o] + beta[o];
        }
        for (auto& row : y)
            for (double& v : row)
                v = std::tanh(v);
        // The block's output becomes the next block's input, so from the second block on the input
        // has `channels` rows.
        x = y;
    }
    Signal result(out, std::vector<double>(frames, 0.0));
    // All head weights are read row by row per output before any head bias. The biases then come
    // one per output inside the loop below.
    std::vector<std::vector<double>> head(out, std::vector<double>(channels));
    for (auto& row : head)
        for (double& v : row)
            v = weights[at++];
    for (int o = 0; o < out; ++o) {
        const double bias = weights[at++];
        for (std::size_t t = 0; t < frames; ++t) {
            double sum = bias;
            for (int c = 0; c < channels; ++c)
                sum += head[o][c] * x[c][t];
            result[o][t] = sum;
        }
    }
    return result;
}

TEST(ConvNet, MatchesThePlainLoopReference)
{
    struct Case {
        int in, out, channels;
        std::vector<int> dilations;
        bool batchnorm;
        int groups;
    };
    // The cases cover plain and batch-norm blocks, two groups over two inputs, a non-power-of-two
    // dilation set, and two outputs over three channels.
    const std::vector<Case> cases = {
        {1, 1, 2, {1, 2, 4}, false, 1},
        {1, 1, 4, {1, 2, 4, 8}, true, 1},
        {2, 1, 4, {1, 3, 9}, false, 2},
        {1, 2, 3, {2, 16}, true, 1},
    };
    for (const Case& c : cases) {
        std::vector<float> weights =
            uniformNoise(weight_count(c.in, c.out, c.channels, c.dilations, c.batchnorm, c.groups), 5, 0.5f);
        // Running variances drawn from [-0.5, 0.5] would be negative: make them positive.
        if (c.batchnorm) {
            // `at` is moved to each block's variances, past the convolution weights and the means.
            // For the second case it lands on 2·1·4 + 4 = 12. The 3·channels + 1 step then passes
            // the variances, scales, offsets and epsilon, reaching 25. The epsilon at 24 is set to
            // 1e-3.
            std::size_t at = 0;
            for (std::size_t i = 0; i < c.dilations.size(); ++i) {
                at += 2L * (i == 0 ? c.in : c.channels) * c.channels / c.groups + c.channels;
                for (int o = 0; o < c.channels; ++o)
                    weights[at + o] = std::abs(weights[at + o]) + 0.1f;
                at += 3L * c.channels + 1;
                weights[at - 1] = 1e-3f;
            }
        }
        ConvNet model(c.in, c.out, c.channels, c.dilations, c.batchnorm,
                      activations::ActivationConfig::simple(activations::ActivationType::Tanh), weights, 48000.0,
                      c.groups);
        // No block below is longer than 64 frames.
        model.SetMaxBufferSize(64);

        const std::size_t frames = 300;
        Signal input(c.in, std::vector<double>(frames));
        std::vector<std::vector<float>> float_input(c.in, std::vector<float>(frames));
        for (int ch = 0; ch < c.in; ++ch) {
            // Each input channel uses its own seed, so a grouped model cannot pass by seeing
            // identical channels.
            const auto noise = uniformNoise(frames, 50 + ch, 1.0f);
            for (std::size_t t = 0; t < frames; ++t)
                float_input[ch][t] = noise[t], input[ch][t] = noise[t];
        }
        // The reference runs over the whole signal at once while the model gets blocks. Agreement
        // therefore also checks the history the model carries from one block to the next.
        const Signal expected =
            reference_convnet(input, c.channels, c.dilations, c.batchnorm, c.groups, c.out, weights);

        std::vector<std::vector<float>> output(c.out, std::vector<float>(frames));
        for (std::size_t start = 0; start < frames;) {
            // Blocks of 37, then 64 four times, then the remaining 7. Every start after the first
            // is odd, so both sizes and a short final block occur.
            const int block = static_cast<int>(std::min<std::size_t>(start % 2 ? 64 : 37, frames - start));
            std::vector<const float*> in;
            std::vector<float*> out;
            for (auto& ch : float_input)
                in.push_back(ch.data() + start);
            for (auto& ch : output)
                out.push_back(ch.data() + start);
            model.process(in.data(), out.data(), block);
            start += block;
        }
        for (int o = 0; o < c.out; ++o)
            for (std::size_t t = 0; t < frames; ++t)
                ASSERT_NEAR(output[o][t], expected[o][t], 1e-4) << "case " << &c - cases.data() << " t " << t;
    }
}

TEST(ConvNet, WeightCountsAndTheirFailures)
{
    const auto tanh = activations::ActivationConfig::simple(activations::ActivationType::Tanh);
    const std::vector<int> dilations {1, 2, 4};
    // Traced: with batch norm, block 0 is 4 + 9 and the other blocks are 8 + 9 each, giving 13 +
    // 17 + 17 + 3 = 50.
    EXPECT_EQ(weight_count(1, 1, 2, dilations, false, 1), 29);
    EXPECT_EQ(weight_count(1, 1, 2, dilations, true, 1), 50);
    for (bool batchnorm : {false, true}) {
        const std::size_t count = batchnorm ? 50 : 29;
        ConvNet model(1, 1, 2, dilations, batchnorm, tanh, std::vector<float>(count, 1.0f), 48000.0);
        // The expected value is the sum of the dilations plus one: 1 + 2 + 4 + 1. The other tests
        // bear the same rule out, with 255 + 1 = 256 and 2^20 + 1.
        EXPECT_EQ(model.PrewarmSamples(), 8);
        try {
            // One weight too many must fail with this exact message. One too few only has to
            // throw.
            ConvNet extra(1, 1, 2, dilations, batchnorm, tanh, std::vector<float>(count + 1, 1.0f), 48000.0);
            FAIL() << "extra weight accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Didn't touch all the weights when initializing ConvNet");
        }
        EXPECT_THROW(ConvNet(1, 1, 2, dilations, batchnorm, tanh, std::vector<float>(count - 1, 1.0f), 48000.0),
                     std::runtime_error);
    }
    // A model with no blocks is refused.
    EXPECT_THROW(ConvNet(1, 1, 2, {}, false, tanh, std::vector<float>(3, 1.0f), 48000.0), std::runtime_error);
}

TEST(ConvNet, BatchNormFoldsIntoScaleAndOffset)
{
    // mean 0, variance 0, weight 1, bias 0, epsilon 1e-5: multiplies by 1 / sqrt(1e-5).
    std::vector<float> values {0.0f, 0.0f, 1.0f, 0.0f, 1e-5f};
    WeightsIterator it = values.begin();
    // The norm consumes exactly its five values (mean, variance, scale, offset, epsilon) and
    // leaves the iterator at the end.
    BatchNorm norm(1, it);
    EXPECT_EQ(it, values.end());
    // Folded scale is scale / sqrt(variance + epsilon) = 1 / sqrt(1e-5) ≈ 316.2278. The offset is
    // offset - mean × scale = 0.
    EXPECT_NEAR(norm.get_scale()(0), 316.2278, 1e-3);
    EXPECT_FLOAT_EQ(norm.get_loc()(0), 0.0f);
}

TEST(ConvNet, LoadsFromAModelFileAndProcessesWithoutAllocating)
{
    const nlohmann::json file = {
        {"version", "0.5.0"},
        {"architecture", "ConvNet"},
        {"config",
         {{"channels", 8}, {"dilations", {1, 2, 4, 8, 16, 32, 64, 128}}, {"batchnorm", true}, {"activation", "Tanh"}}},
        {"weights", uniformNoise(weight_count(1, 1, 8, {1, 2, 4, 8, 16, 32, 64, 128}, true, 1), 3, 0.1f)}};
    auto model = load_model_from_json(file);
    ASSERT_NE(dynamic_cast<ConvNet*>(model.get()), nullptr);
    EXPECT_EQ(model->PrewarmSamples(), 256);
    // The maximum block size here is 256, so the 256- and 100-frame blocks below are within what
    // was prepared.
    model->Reset(48000.0, 256);
    const auto input = uniformNoise(256, 1, 1.0f);
    std::vector<float> output(256);
    const float* in[] = {input.data()};
    float* out[] = {output.data()};
    // The counter starts after loading and sizing, so only the process calls are counted.
    vantrel::test::AllocationCounter counter;
    for (int block = 0; block < 200; ++block)
        model->process(in, out, block % 3 == 0 ? 256 : 100);
    if (vantrel::test::allocationCountingAvailable()) {
        EXPECT_EQ(counter.count(), 0u);
        EXPECT_EQ(counter.freeCount(), 0u);
    }
}

}  // namespace
}  // namespace nam::convnet
