// Checks the convolution blocks against plain-loop double-precision references
// built straight from the weight order, fed in blocks of varying size.
#include "nam/layers/conv.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vantrel::test::uniformNoise;

using Matrix = Eigen::MatrixXf;
using ReferenceMatrix = std::vector<std::vector<double>>;  // [row][column]

// The flat noise is read column-major into a rows x cols map and returned as an owned copy. The
// same seed always gives the same matrix.
Matrix random_matrix(int rows, int cols, unsigned seed)
{
    const auto values = uniformNoise(static_cast<std::size_t>(rows) * cols, seed);
    return Eigen::Map<const Matrix>(values.data(), rows, cols);
}

// Dense weights W[tap][out][in] read from the flat list in the file order,
// zeros outside the groups' diagonal blocks; returns the next unread index.
struct ReferenceConv {
    // Indexed taps[k][out][in], one dense matrix per kernel tap.
    std::vector<ReferenceMatrix> taps;
    std::vector<double> bias;

    std::size_t read(const std::vector<float>& weights, int in, int out, int kernel, int groups, bool do_bias)
    {
        taps.assign(kernel, ReferenceMatrix(out, std::vector<double>(in, 0.0)));
        std::size_t next = 0;
        // Depthwise layout: each channel's kernel taps are stored together. With in = 4 and kernel
        // = 3, weights 0 to 2 are channel 0's taps k = 0, 1, 2.
        if (in == out && in == groups) {
            for (int c = 0; c < in; ++c)
                for (int k = 0; k < kernel; ++k)
                    taps[k][c][c] = weights[next++];
        } else {
            // General grouped layout, ordered by group, then output within the group, then input
            // within the group, then tap. With in = 4, out = 6 and groups = 2, group 1's first
            // output is row 3 and reads columns 2 and 3. Everything else stays zero.
            const int in_group = in / groups;
            const int out_group = out / groups;
            for (int g = 0; g < groups; ++g)
                for (int j = 0; j < out_group; ++j)
                    for (int i = 0; i < in_group; ++i)
                        for (int k = 0; k < kernel; ++k)
                            taps[k][g * out_group + j][g * in_group + i] = weights[next++];
        }
        // The bias follows all the taps. Without a bias it stays zero, so run can add it
        // unconditionally.
        bias.assign(out, 0.0);
        if (do_bias)
            for (int j = 0; j < out; ++j)
                bias[j] = weights[next++];
        // The returned count is checked against both the engine's iterator advance and
        // get_num_weights. That proves both read the same order and the same number of weights.
        return next;
    }

    // y(:, t) = sum_k W_k x(t - dilation (K - 1 - k)) + b, zeros before frame 0.
    ReferenceMatrix run(const Matrix& x, int dilation) const
    {
        // The output count comes from bias, which read always sizes to out even when there is no
        // bias.
        const int kernel = static_cast<int>(taps.size());
        const int out = static_cast<int>(bias.size());
        ReferenceMatrix y(out, std::vector<double>(x.cols(), 0.0));
        for (int t = 0; t < x.cols(); ++t)
            for (int o = 0; o < out; ++o) {
                double sum = bias[o];
                for (int k = 0; k < kernel; ++k) {
                    // With kernel 3 and dilation 2, tap k = 0 reads t - 4, k = 1 reads t - 2 and k
                    // = 2 reads t. The sum is kept in double.
                    const int source = t - dilation * (kernel - 1 - k);
                    // Frames before 0 count as zero, matching an engine that starts from cleared
                    // history.
                    if (source < 0)
                        continue;
                    for (int i = 0; i < x.rows(); ++i)
                        sum += taps[k][o][i] * static_cast<double>(x(i, source));
                }
                y[o][t] = sum;
            }
        return y;
    }
};

// Block lengths cycle through 1, 7, 64 and the maximum.
std::vector<int> block_plan(int total, int max_block)
{
    const int cycle[] = {1, 7, 64, max_block};
    std::vector<int> plan;
    for (int used = 0, i = 0; used < total; ++i) {
        // The last block is cut to fit. For example, with total 700 and max 64 the plan runs 1, 7,
        // 64, 64 repeatedly and ends short. With max 100 it cycles 1, 7, 64, 100.
        const int length = std::min({cycle[i % 4], max_block, total - used});
        plan.push_back(length);
        used += length;
    }
    return plan;
}

void expect_near(const ReferenceMatrix& expected, const Eigen::Ref<const Matrix>& actual, int first_column,
                 const std::string& label)
{
    // The ASSERT only returns from this helper, so the caller goes on with the next block after a
    // failure. The tolerance is an absolute 1e-4.
    for (int r = 0; r < actual.rows(); ++r)
        for (int c = 0; c < actual.cols(); ++c)
            ASSERT_NEAR(expected[r][first_column + c], actual(r, c), 1e-4)
                << label << " row " << r << " frame " << first_column + c;
}

struct Conv1DCase {
    int in, out, kernel, dilation, groups;
    bool bias;
    int max_block;
};

TEST(Conv1D, MatchesReferenceAcrossBlocksAndRewinds)
{
    // Each max_block is at least every block length from block_plan. The odd 71 and the 700-frame
    // total keep block edges from lining up with the kernel span.
    const Conv1DCase cases[] = {
        {1, 1, 1, 1, 1, false, 64},  // no history: the ring rewinds every block
        {2, 3, 3, 2, 1, true, 64},  // taps at t-4, t-2, t
        {3, 4, 2, 8, 1, false, 100}, {4, 6, 3, 5, 2, true, 100},  // grouped, block-diagonal
        {4, 4, 3, 3, 4, true, 64},  // depthwise
        {6, 6, 4, 1, 3, false, 71},  // grouped with in == out but not depthwise
        {2, 2, 3, 64, 1, true, 64},  // history longer than a block
        {8, 8, 3, 1, 1, true, 128},  // sizes with unrolled paths elsewhere
    };
    const int total_frames = 700;
    unsigned seed = 1;
    for (const auto& c : cases) {
        const std::string label = "in " + std::to_string(c.in) + " out " + std::to_string(c.out) + " kernel " +
                                  std::to_string(c.kernel) + " dilation " + std::to_string(c.dilation) + " groups " +
                                  std::to_string(c.groups);
        // 1000 values cover any case here. The incrementing seed gives each case fresh weights and
        // a fresh input.
        auto weights = uniformNoise(1000, seed++);
        ReferenceConv reference;
        const auto consumed = reference.read(weights, c.in, c.out, c.kernel, c.groups, c.bias);

        nam::Conv1D conv;
        auto it = weights.begin();
        // The engine reads from the shared iterator and advances it. The two asserts below tie its
        // reading order and count to the reference.
        conv.set_size_and_weights_(c.in, c.out, c.kernel, c.dilation, c.bias, c.groups, it);
        ASSERT_EQ(static_cast<std::size_t>(it - weights.begin()), consumed) << label;
        ASSERT_EQ(conv.get_num_weights(), static_cast<long>(consumed)) << label;
        // Sizing comes before any Process call, and no planned block is longer than this.
        conv.SetMaxBufferSize(c.max_block);

        // The input sits between two extra rows, so the engine sees a strided view.
        const Matrix padded = random_matrix(c.in + 2, total_frames, seed++);
        // The reference gets an owned copy. The engine gets the strided view of padded directly in
        // the loop below.
        const Matrix x = padded.middleRows(1, c.in);
        const auto expected = reference.run(x, c.dilation);

        int position = 0;
        for (const int length : block_plan(total_frames, c.max_block)) {
            // position tracks the absolute frame, so each output block is compared with the
            // matching reference columns. History must carry across the block boundaries.
            conv.Process(padded.middleRows(1, c.in).middleCols(position, length), length);
            expect_near(expected, conv.GetOutput(length), position, label);
            position += length;
        }
    }
}

TEST(Conv1D, SetMaxBufferSizeClearsHistory)
{
    nam::Conv1D conv;
    std::vector<float> weights(3, 1.0f);
    auto it = weights.begin();
    // One channel, kernel 3, dilation 2, all weights 1 and no bias. After a run of ones the
    // settled output is 3.
    conv.set_size_and_weights_(1, 1, 3, 2, false, 1, it);
    conv.SetMaxBufferSize(64);

    const Matrix ones = Matrix::Ones(1, 64);
    conv.Process(ones, 64);
    // A second SetMaxBufferSize clears the history left by the first 64 frames.
    conv.SetMaxBufferSize(64);
    conv.Process(ones.leftCols(1), 1);
    // Only the current frame contributes: the older taps read cleared history.
    EXPECT_FLOAT_EQ(conv.GetOutput(1)(0, 0), 1.0f);
}

TEST(Conv1D, PrewarmSnapshotRefillsHistoryWithTheLastFrame)
{
    nam::Conv1D conv;
    // 2 * 2 * 3 tap weights plus 2 bias values match in 2, out 2, kernel 3 with a bias.
    auto weights = uniformNoise(2 * 2 * 3 + 2, 7);
    auto it = weights.begin();
    conv.set_size_and_weights_(2, 2, 3, 3, true, 1, it);
    conv.SetMaxBufferSize(16);
    EXPECT_FALSE(conv.has_prewarm_snapshot());

    Matrix constant(2, 16);
    constant.row(0).setConstant(0.25f);
    constant.row(1).setConstant(-0.5f);
    // Kernel 3 with dilation 3 reaches back 6 frames, so a constant input has settled well before
    // column 15.
    conv.Process(constant, 16);
    const Matrix settled = conv.GetOutput(16);
    conv.store_prewarm_snapshot();
    ASSERT_TRUE(conv.has_prewarm_snapshot());

    // Sizing clears the history, and applying the snapshot refills it from the last processed
    // frame. For a constant input, one frame then reproduces the settled output.
    conv.SetMaxBufferSize(16);
    conv.apply_prewarm_snapshot();
    conv.Process(constant.leftCols(1), 1);
    EXPECT_NEAR(conv.GetOutput(1)(0, 0), settled(0, 15), 1e-6);
    EXPECT_NEAR(conv.GetOutput(1)(1, 0), settled(1, 15), 1e-6);

    it = weights.begin();
    // Loading weights again drops the stored snapshot.
    conv.set_weights_(it);
    EXPECT_FALSE(conv.has_prewarm_snapshot());
}

struct Conv1x1Case {
    int in, out, groups;
    bool bias;
};

TEST(Conv1x1, MatchesReference)
{
    // {8, 8, 8} is depthwise, {4, 6, 2} is grouped with in != out, and {6, 6, 3} is grouped with
    // in == out but not depthwise.
    const Conv1x1Case cases[] = {
        {3, 5, 1, true}, {5, 3, 1, false}, {8, 8, 8, true}, {4, 6, 2, false}, {6, 6, 3, true}, {1, 1, 1, true},
    };
    unsigned seed = 100;
    for (const auto& c : cases) {
        const std::string label =
            "in " + std::to_string(c.in) + " out " + std::to_string(c.out) + " groups " + std::to_string(c.groups);
        auto weights = uniformNoise(200, seed++);
        ReferenceConv reference;
        const auto consumed = reference.read(weights, c.in, c.out, 1, c.groups, c.bias);

        nam::Conv1x1 conv(c.in, c.out, c.bias, c.groups);
        auto it = weights.begin();
        conv.set_weights_(it);
        ASSERT_EQ(static_cast<std::size_t>(it - weights.begin()), consumed) << label;
        ASSERT_EQ(conv.get_num_weights(), static_cast<long>(consumed)) << label;
        conv.SetMaxBufferSize(64);

        const Matrix x = random_matrix(c.in, 200, seed++);
        const auto expected = reference.run(x, 1);
        int position = 0;
        for (const int length : block_plan(200, 64)) {
            // A 1x1 convolution keeps no history, so the reference is a single tap with dilation
            // 1.
            conv.process_(x.middleCols(position, length), length);
            expect_near(expected, conv.GetOutput(length), position, label);
            position += length;
        }
    }
}

TEST(Conv1x1, DepthwiseWhenChannelsEqualGroups)
{
    nam::Conv1x1 depthwise(8, 8, true, 8);
    EXPECT_TRUE(depthwise.get_is_depthwise());
    // Depthwise with 8 channels needs 8 weights plus 8 bias values. Four groups of 2x2 give 16
    // weights plus 8 bias values, 24 in all.
    EXPECT_EQ(depthwise.get_num_weights(), 16);
    nam::Conv1x1 grouped(8, 8, true, 4);
    EXPECT_FALSE(grouped.get_is_depthwise());
    EXPECT_EQ(grouped.get_num_weights(), 8 * 8 / 4 + 8);
}

TEST(ConvolutionGroups, RejectChannelCountsNotDivisibleByGroups)
{
    struct Case {
        int in, out, groups;
        const char* message;
    };
    // The last case fails both checks but names in_channels, so the input count is checked first.
    const Case cases[] = {
        {4, 6, 4, "out_channels (6) must be divisible by numGroups (4)"},
        {6, 4, 4, "in_channels (6) must be divisible by numGroups (4)"},
        {3, 5, 2, "in_channels (3) must be divisible by numGroups (2)"},
    };
    for (const auto& c : cases) {
        try {
            nam::Conv1x1 conv(c.in, c.out, true, c.groups);
            ADD_FAILURE() << "Conv1x1 accepted " << c.message;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        try {
            nam::Conv1D conv;
            // Conv1D raises the same messages when sized, before any weights are read.
            conv.set_size_(c.in, c.out, 3, true, 1, c.groups);
            ADD_FAILURE() << "Conv1D accepted " << c.message;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // Zero groups is rejected as well. Its message is not checked.
    EXPECT_THROW(nam::Conv1x1(4, 4, true, 0), std::runtime_error);
}

struct FiLMCase {
    int condition, input, groups;
    bool shift;
};

TEST(FiLM, MatchesReferenceWithAndWithoutShift)
{
    const FiLMCase cases[] = {{2, 3, 1, true}, {3, 2, 1, false}, {4, 4, 2, true}, {2, 2, 1, true}};
    unsigned seed = 200;
    for (const auto& c : cases) {
        const std::string label = "condition " + std::to_string(c.condition) + " input " + std::to_string(c.input) +
                                  (c.shift ? " shift" : " scale only");
        // With a shift, the first input rows are the scale and the next input rows are the shift.
        const int parameter_rows = c.input * (c.shift ? 2 : 1);
        auto weights = uniformNoise(200, seed++);
        ReferenceConv reference;
        // The FiLM parameters are read as a 1x1 convolution from the condition rows to the
        // parameter rows, always with a bias.
        reference.read(weights, c.condition, parameter_rows, 1, c.groups, true);

        nam::FiLM film(c.condition, c.input, c.shift, c.groups);
        auto it = weights.begin();
        film.set_weights_(it);
        film.SetMaxBufferSize(64);

        const Matrix x = random_matrix(c.input, 150, seed++);
        const Matrix condition = random_matrix(c.condition, 150, seed++);
        const auto parameters = reference.run(condition, 1);
        ReferenceMatrix expected(c.input, std::vector<double>(150));
        for (int i = 0; i < c.input; ++i)
            for (int t = 0; t < 150; ++t)
                expected[i][t] = x(i, t) * parameters[i][t] + (c.shift ? parameters[c.input + i][t] : 0.0);

        // The out-of-place output is checked per block. The in-place copy is compared as a whole
        // once all blocks are done.
        Matrix in_place = x;
        int position = 0;
        for (const int length : block_plan(150, 64)) {
            film.process_(x.middleCols(position, length), condition.middleCols(position, length), length);
            expect_near(expected, film.GetOutput(length), position, label);
            film.process_in_place(in_place.middleCols(position, length), condition.middleCols(position, length),
                                  length);
            position += length;
        }
        expect_near(expected, in_place, 0, label + " in place");
    }
}

double reference_tanh(double x)
{
    return std::tanh(x);
}

double reference_sigmoid(double x)
{
    return 1.0 / (1.0 + std::exp(-x));
}

TEST(GatingActivation, TopRowsBecomePrimaryTimesSecondary)
{
    const int channels = 3;
    const int frames = 70;  // more than one internal chunk
    // Scaling by 3 pushes many values into the saturating parts of tanh and sigmoid.
    const Matrix z = random_matrix(2 * channels, frames, 300) * 3.0f;
    Matrix gated = z;
    nam::GatingActivation gating(nam::activations::get_activation("Tanh"), nam::activations::get_activation("Sigmoid"),
                                 channels);
    gating.apply(gated, frames);
    for (int t = 0; t < frames; ++t)
        for (int c = 0; c < channels; ++c) {
            EXPECT_NEAR(gated(c, t), reference_tanh(z(c, t)) * reference_sigmoid(z(channels + c, t)), 1e-6);
            // The lower half, the gate input, is left as it was.
            EXPECT_EQ(gated(channels + c, t), z(channels + c, t));
        }
    try {
        nam::GatingActivation invalid(nam::activations::get_activation("Tanh"),
                                      nam::activations::get_activation("Sigmoid"), 0);
        ADD_FAILURE() << "zero channels accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "GatingActivation: number of input channels must be positive");
    }
}

TEST(BlendingActivation, MixesActivatedAndRawByTheGate)
{
    const int channels = 2;
    const int frames = 40;
    // The gate rows go through ReLU, giving g. The output is g * tanh(x) + (1 - g) * x.
    Matrix z = random_matrix(2 * channels, frames, 400) * 2.0f;
    // Gate rows pass through ReLU: a raw 1 gives g = 1, a raw 0 gives g = 0.
    z(channels, 0) = 1.0f;
    z(channels, 1) = 0.0f;
    Matrix blended = z;
    nam::BlendingActivation blending(nam::activations::get_activation("Tanh"), nam::activations::get_activation("ReLU"),
                                     channels);
    blending.apply(blended, frames);
    for (int t = 0; t < frames; ++t)
        for (int c = 0; c < channels; ++c) {
            const double g = std::max(0.0, static_cast<double>(z(channels + c, t)));
            const double x = z(c, t);
            EXPECT_NEAR(blended(c, t), g * std::tanh(x) + (1.0 - g) * x, 1e-5);
        }
    EXPECT_NEAR(blended(0, 0), std::tanh(z(0, 0)), 1e-6);
    // With g = 0 the raw value comes back exactly, not just nearly.
    EXPECT_EQ(blended(0, 1), z(0, 1));
}

TEST(ConvolutionBlocks, ProcessingAllocatesNothingOnceSized)
{
    VANTREL_SKIP_WITHOUT_ALLOCATION_COUNTING();
    const int max_frames = 4096;
    const int channels = 16;
    // A single iterator runs through this buffer, so each layer reads the next slice of weights.
    // 100000 values cover all of them.
    auto weights = uniformNoise(100000, 500);

    nam::Conv1D dense;
    nam::Conv1D grouped;
    nam::Conv1D depthwise;
    auto it = weights.begin();
    dense.set_size_and_weights_(channels, 2 * channels, 3, 8, true, 1, it);
    grouped.set_size_and_weights_(channels, channels, 3, 2, true, 4, it);
    depthwise.set_size_and_weights_(channels, channels, 3, 1, false, channels, it);
    nam::Conv1x1 mixer(2 * channels, 32, true);
    mixer.set_weights_(it);
    nam::Conv1x1 mixer_depthwise(channels, channels, true, channels);
    mixer_depthwise.set_weights_(it);
    nam::FiLM film(channels, channels, true);
    film.set_weights_(it);
    nam::GatingActivation gating(nam::activations::get_activation("Tanh"), nam::activations::get_activation("Sigmoid"),
                                 channels);
    nam::BlendingActivation blending(nam::activations::get_activation("SiLU"),
                                     nam::activations::get_activation("Sigmoid"), channels);
    // Every buffer is sized to the maximum before counting starts. The gating and blending
    // activations take no sizing call.
    for (auto* conv : {&dense, &grouped, &depthwise})
        conv->SetMaxBufferSize(max_frames);
    mixer.SetMaxBufferSize(max_frames);
    mixer_depthwise.SetMaxBufferSize(max_frames);
    film.SetMaxBufferSize(max_frames);

    Matrix input = random_matrix(channels, max_frames, 501);
    Matrix z = random_matrix(2 * channels, max_frames, 502);

    // The counter starts after setup, so only processing is counted.
    vantrel::test::AllocationCounter counter;
    // The frame counts go from the largest to one frame and back up. That checks that no block
    // size, including a smaller one after a larger one, triggers a reallocation.
    for (const int frames : {max_frames, 1, 7, 64, 512, max_frames, max_frames}) {
        dense.Process(input, frames);
        grouped.Process(input, frames);
        depthwise.Process(input, frames);
        // The mixer's 2 * channels inputs match the dense layer's output rows.
        mixer.process_(dense.GetOutput(frames), frames);
        mixer_depthwise.process_(input, frames);
        // The condition comes from the grouped output, and input itself is changed in place on
        // every pass.
        film.process_in_place(input.leftCols(frames), grouped.GetOutput(frames), frames);
        gating.apply(z, frames);
        blending.apply(z, frames);
    }
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(counter.freeCount(), 0u);
}

TEST(ConvolutionBlocks, WideLayersAllocateNothingEither)
{
    VANTREL_SKIP_WITHOUT_ALLOCATION_COUNTING();
    const int max_frames = 4096;
    for (const int channels : {64, 128, 256}) {
        // channels^2 * 2 weights is exactly what kernel 2 needs, and 2 * channels more is enough
        // for the bias.
        auto weights = uniformNoise(static_cast<std::size_t>(channels) * channels * 2 + 2 * channels, 600);
        nam::Conv1D conv;
        auto it = weights.begin();
        conv.set_size_and_weights_(channels, channels, 2, 4, true, 1, it);
        conv.SetMaxBufferSize(max_frames);
        const Matrix input = random_matrix(channels, max_frames, 601);
        // One counter per width, created after sizing, so that only the two Process calls are
        // counted.
        vantrel::test::AllocationCounter counter;
        conv.Process(input, max_frames);
        conv.Process(input, 100);
        EXPECT_EQ(counter.count(), 0u) << channels << " channels";
        EXPECT_EQ(counter.freeCount(), 0u) << channels << " channels";
    }
}

}  // namespace
