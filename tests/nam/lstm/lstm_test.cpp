// Checks the LSTM against a double-precision step written from the formulas, its weight count
// checks, prewarm length and allocation-free processing.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "nam/kernels/wide_kernels.h"
#include "nam/layers/activations.h"
#include "nam/lstm/lstm.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/noise.h"

namespace nam::lstm {
namespace {

using vantrel::test::uniformNoise;

// A plain reading of the weight list and the cell formulas, in double precision.
class ReferenceLSTM {
public:
    ReferenceLSTM(int layers_, int input_size, int hidden, int outputs, const std::vector<float>& weights)
        : hidden_size(hidden),
          output_count(outputs)
    {
        std::size_t at = 0;
        for (int layer = 0; layer < layers_; ++layer) {
            Layer l;
            l.inputs = layer == 0 ? input_size : hidden;
            const int columns = l.inputs + hidden;
            l.weights.assign(4 * hidden, std::vector<double>(columns));
            for (auto& row : l.weights)
                for (double& value : row)
                    value = weights[at++];
            for (int r = 0; r < 4 * hidden; ++r)
                l.bias.push_back(weights[at++]);
            for (int k = 0; k < hidden; ++k)
                l.h.push_back(weights[at++]);
            for (int k = 0; k < hidden; ++k)
                l.c.push_back(weights[at++]);
            layers.push_back(l);
        }
        head.assign(outputs, std::vector<double>(hidden));
        for (auto& row : head)
            for (double& value : row)
                value = weights[at++];
        for (int o = 0; o < outputs; ++o)
            head_bias.push_back(weights[at++]);
    }

    std::vector<double> step(std::vector<double> x)
    {
        auto sigmoid = [](double v) { return 1.0 / (1.0 + std::exp(-v)); };
        for (Layer& l : layers) {
            std::vector<double> joined = x;
            joined.insert(joined.end(), l.h.begin(), l.h.end());
            std::vector<double> gates(4 * hidden_size);
            for (int r = 0; r < 4 * hidden_size; ++r) {
                gates[r] = l.bias[r];
                for (std::size_t j = 0; j < joined.size(); ++j)
                    gates[r] += l.weights[r][j] * joined[j];
            }
            for (int k = 0; k < hidden_size; ++k) {
                l.c[k] = sigmoid(gates[hidden_size + k]) * l.c[k] +
                         sigmoid(gates[k]) * std::tanh(gates[2 * hidden_size + k]);
                l.h[k] = sigmoid(gates[3 * hidden_size + k]) * std::tanh(l.c[k]);
            }
            x = l.h;
        }
        std::vector<double> y(output_count);
        for (int o = 0; o < output_count; ++o) {
            y[o] = head_bias[o];
            for (int k = 0; k < hidden_size; ++k)
                y[o] += head[o][k] * x[k];
        }
        return y;
    }

private:
    struct Layer {
        int inputs;
        std::vector<std::vector<double>> weights;
        std::vector<double> bias, h, c;
    };
    int hidden_size;
    int output_count;
    std::vector<Layer> layers;
    std::vector<std::vector<double>> head;
    std::vector<double> head_bias;
};

// Largest difference between the model with these weights and the reference over `frames` samples
// of noise, processed in blocks of `block`.
double worst_difference(const std::vector<float>& weights, int layers, int channels_in, int hidden, int channels_out,
                        int frames, int block = 64)
{
    LSTM model(channels_in, channels_out, layers, channels_in, hidden, weights, 48000.0);
    ReferenceLSTM reference(layers, channels_in, hidden, channels_out, weights);
    std::vector<std::vector<float>> inputs;
    for (int c = 0; c < channels_in; ++c)
        inputs.push_back(uniformNoise(frames, 40u + c, 1.0f));
    std::vector<std::vector<float>> outputs(channels_out, std::vector<float>(frames));
    for (int start = 0; start < frames; start += block) {
        std::vector<const float*> in;
        std::vector<float*> out;
        for (auto& channel : inputs)
            in.push_back(channel.data() + start);
        for (auto& channel : outputs)
            out.push_back(channel.data() + start);
        model.process(in.data(), out.data(), std::min(block, frames - start));
    }
    double worst = 0.0;
    for (int t = 0; t < frames; ++t) {
        std::vector<double> x;
        for (auto& channel : inputs)
            x.push_back(channel[t]);
        const std::vector<double> y = reference.step(x);
        for (int o = 0; o < channels_out; ++o)
            worst = std::max(worst, std::abs(y[o] - outputs[o][t]));
    }
    return worst;
}

double worst_difference(int layers, int channels_in, int hidden, int channels_out, int frames, int block = 64)
{
    const std::vector<float> weights =
        uniformNoise(lstm_weight_count(layers, channels_in, hidden, channels_out), 17u + hidden, 0.6f);
    return worst_difference(weights, layers, channels_in, hidden, channels_out, frames, block);
}

TEST(LSTM, MatchesTheDoublePrecisionReference)
{
    struct Shape {
        int layers, in, hidden, out;
    };
    // Hidden sizes that fill whole, partial and several register tiles of gate rows, and each size
    // with its own compiled step (8, 12, 16, 20, 24, 32), with one and several inputs.
    for (Shape s :
         {Shape {1, 1, 1, 1}, Shape {1, 1, 5, 1}, Shape {2, 2, 5, 3}, Shape {1, 1, 24, 1}, Shape {2, 1, 16, 2},
          Shape {1, 1, 33, 1}, Shape {1, 1, 8, 1}, Shape {2, 2, 12, 1}, Shape {1, 1, 20, 2}, Shape {1, 3, 32, 1}})
        EXPECT_LT(worst_difference(s.layers, s.in, s.hidden, s.out, 400), 2e-5)
            << s.layers << " layers, hidden " << s.hidden;
    // Blocks that are not whole multiples of the model's internal chunk, through stacked layers.
    for (int block : {1, 150, 400})
        EXPECT_LT(worst_difference(3, 2, 12, 1, 400, block), 2e-5) << "block " << block;
}

TEST(LSTM, GatesFarBeyondTheExpRangeSaturateLikeTheReference)
{
    // One layer, one input: input weights up to 150 drive the gates (and the doubled candidate rows)
    // well past the +-88 where e^x leaves the float range, in both directions; small recurrent and head
    // weights keep the comparison from amplifying rounding.
    constexpr int kFrames = 400;
    // Models built while one lives get the baseline kernels unless `wide`; the next test gets them back.
    struct KernelChoice {
        explicit KernelChoice(bool wide) { nam::wide_kernels::allow(wide); }
        ~KernelChoice() { nam::wide_kernels::allow(true); }
    };
    for (bool wide : {false, true}) {
        const KernelChoice choice(wide);
        // Hidden 5 takes the plain loop (the scalar exp), 8 the AVX2 register step, 16 the AVX-512
        // step where the processor has it.
        for (int hidden : {5, 8, 16}) {
            const std::vector<float> input_weights = uniformNoise(4 * hidden, 70u + hidden, 150.0f);
            const std::vector<float> recurrent = uniformNoise(4 * hidden * hidden, 80u + hidden, 0.1f);
            std::vector<float> weights;
            for (int row = 0; row < 4 * hidden; ++row) {
                weights.push_back(input_weights[row]);
                weights.insert(weights.end(), recurrent.begin() + row * hidden, recurrent.begin() + (row + 1) * hidden);
            }
            weights.resize(weights.size() + 4 * hidden + 2 * hidden, 0.0f);  // biases, initial h and c
            const std::vector<float> head = uniformNoise(hidden, 90u + hidden, 0.5f);
            weights.insert(weights.end(), head.begin(), head.end());
            weights.push_back(0.0f);
            ASSERT_EQ(static_cast<long>(weights.size()), lstm_weight_count(1, 1, hidden, 1));
            EXPECT_LT(worst_difference(weights, 1, 1, hidden, 1, kFrames), 2e-5)
                << "hidden " << hidden << (wide ? ", wide kernels allowed" : ", baseline");
        }
    }
}

TEST(LSTM, FastTanhSwitchStaysCloseToTheExactCell)
{
    activations::enable_fast_tanh();
    const double worst = worst_difference(1, 1, 12, 1, 400);
    activations::disable_fast_tanh();
    EXPECT_LT(worst, 5e-3);
    EXPECT_GT(worst, 0.0);  // the switch really changes the arithmetic
}

TEST(LSTM, ZeroGatesHalveTheCellAndTheOutputSettlesOnTheHeadBias)
{
    // One layer, hidden 1: 8 gate weights and 4 biases of 0, h = 0, c = 1, head weight 2, bias 0.25.
    std::vector<float> weights(12, 0.0f);
    weights.insert(weights.end(), {0.0f, 1.0f, 2.0f, 0.25f});
    ASSERT_EQ(weights.size(), 16u);
    LSTM model(1, 1, 1, 1, 1, weights, 48000.0);
    const float input[1] = {0.0f};
    const float* in[] = {input};
    float out0[1];
    float* out[] = {out0};
    model.process(in, out, 1);
    // c = 0.5 * 1 + 0.5 * tanh(0) = 0.5; h = 0.5 * tanh(0.5).
    EXPECT_NEAR(out0[0], 0.25 + 2.0 * 0.5 * std::tanh(0.5), 1e-6);
    for (int t = 0; t < 60; ++t)
        model.process(in, out, 1);
    EXPECT_NEAR(out0[0], 0.25, 1e-6);
}

TEST(LSTM, RejectsWeightListsOfTheWrongLengthAndMismatchedInputs)
{
    EXPECT_EQ(lstm_weight_count(1, 1, 1, 1), 16);
    for (std::size_t count : {15u, 17u, 0u}) {
        try {
            LSTM model(1, 1, 1, 1, 1, std::vector<float>(count), 48000.0);
            FAIL() << count;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "LSTM weight count does not match its configuration: expected 16, got " + std::to_string(count));
        }
    }
    EXPECT_THROW(LSTM(2, 1, 1, 1, 1, std::vector<float>(16), 48000.0), std::runtime_error);
    EXPECT_THROW(LSTM(1, 0, 1, 1, 1, std::vector<float>(14), 48000.0), std::runtime_error);
}

TEST(LSTM, PrewarmLengthAndPassThroughWithoutLayers)
{
    LSTM trained(1, 1, 1, 1, 1, std::vector<float>(16), 48000.0);
    EXPECT_EQ(trained.PrewarmSamples(), 24000);
    LSTM unknown_rate(1, 1, 1, 1, 1, std::vector<float>(16), -1.0);
    EXPECT_EQ(unknown_rate.PrewarmSamples(), 1);

    // No layers: the head (2 x 4 weights, 2 biases) is stored but unused.
    LSTM pass_through(2, 2, 0, 2, 4, std::vector<float>(10, 1.0f), -1.0);
    const float left[] = {0.5f, -1.0f}, right[] = {2.0f, 3.0f};
    const float* in[] = {left, right};
    float out_left[2], out_right[2];
    float* out[] = {out_left, out_right};
    pass_through.process(in, out, 2);
    EXPECT_EQ(std::vector<float>(out_left, out_left + 2), std::vector<float>(left, left + 2));
    EXPECT_EQ(std::vector<float>(out_right, out_right + 2), std::vector<float>(right, right + 2));
}

TEST(LSTM, ProcessingAllocatesNothingAfterReset)
{
    VANTREL_SKIP_WITHOUT_ALLOCATION_COUNTING();
    LSTM model(1, 1, 2, 1, 16, uniformNoise(lstm_weight_count(2, 1, 16, 1), 3, 0.5f), 48000.0);
    model.Reset(48000.0, 256);
    const std::vector<float> input = uniformNoise(256, 4, 1.0f);
    std::vector<float> output(256);
    const float* in[] = {input.data()};
    float* out[] = {output.data()};
    vantrel::test::AllocationCounter counter;
    for (int block = 0; block < 20; ++block)
        model.process(in, out, 256);
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(counter.freeCount(), 0u);
}

}  // namespace

// Half the sample rate was cast to int for the prewarm length (undefined for 1e300),
// and weight counts were multiplied in long without a bound on the sizes.
TEST(LSTM, HostileRatesAndSizesAreRefused)
{
    const auto error = [](auto build) {
        try {
            build();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("(no error)");
    };
    for (double rate : {1e300, 0.0, -2.0, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_EQ(error([&] { LSTM(1, 1, 1, 1, 1, std::vector<float>(16), rate); }),
                  "LSTM: the expected sample rate must be above 0 and at most 1000000 Hz, or -1 when unknown")
            << rate;
    LSTM fastest(1, 1, 1, 1, 1, std::vector<float>(16), 1e6);
    EXPECT_EQ(fastest.PrewarmSamples(), 500000);
    EXPECT_EQ(error([] { LSTM(1, 1, 1, 1, INT_MAX, std::vector<float>(16), 48000.0); }),
              "LSTM: hidden_size must be from 0 to 1024 (got 2147483647)");
    EXPECT_EQ(error([] { LSTM(1, 1, INT_MAX, 1, 0, std::vector<float>(2), 48000.0); }),
              "LSTM: num_layers must be from 0 to 1024 (got 2147483647)");
    EXPECT_EQ(error([] { LSTM(5000, 1, 1, 5000, 1, std::vector<float>(2), 48000.0); }),
              "LSTM: in_channels must be from 1 to 1024 (got 5000)");
}
}  // namespace nam::lstm
