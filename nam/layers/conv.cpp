/*
 * Implements pointwise (1x1) and dilated 1D convolutions over column-major channel-by-frame
 * blocks, the ring buffer that keeps each convolution's input history, feature-wise modulation
 * (FiLM) and two activations that combine the two halves of a signal. Weights come from a flat
 * iterator in group, output row, input column (and tap) order and are stored as Eigen matrices.
 * When the wide kernels are in use and a group has enough output rows, they are also repacked into
 * zero-padded blocks for the AVX-512 product routines. Each object needs SetMaxBufferSize before
 * its first block; each block then fills the first num_frames columns of the object's own output
 * matrix, which GetOutput returns as a view.
 */
#include "nam/layers/conv.h"

#include "nam/kernels/conv_kernels_avx512.h"
#include "nam/kernels/wide_kernels.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <stdexcept>
#include <string>

namespace nam {

namespace {

// Frames handled per step by the two-input activations: enough for the
// element loops to run in long vectors, small enough to stay in cache.
constexpr int activation_chunk = 32;

}  // namespace

// Rejects group counts that do not split both channel counts evenly: 8 inputs, 12 outputs and 4
// groups pass (2 inputs and 3 outputs per group), while 3 groups fail on the inputs.
void check_groups(int in_channels, int out_channels, int num_groups)
{
    // A zero or negative group count would divide by zero below.
    if (num_groups < 1)
        throw std::runtime_error("numGroups (" + std::to_string(num_groups) + ") must be positive");
    if (in_channels % num_groups != 0)
        throw std::runtime_error("in_channels (" + std::to_string(in_channels) + ") must be divisible by numGroups (" +
                                 std::to_string(num_groups) + ")");
    if (out_channels % num_groups != 0)
        throw std::runtime_error("out_channels (" + std::to_string(out_channels) +
                                 ") must be divisible by numGroups (" + std::to_string(num_groups) + ")");
}

namespace {

// The block contract of nam::DSP: at most the prepared frames, checked in debug builds only.
void check_frames([[maybe_unused]] int num_frames, [[maybe_unused]] Eigen::Index capacity)
{
    // The capacity is the column count that SetMaxBufferSize gave the output or the ring buffer.
    assert(num_frames >= 0 && num_frames <= capacity);
}

// Eigen's blocked product takes its packing workspace from the heap once it
// outgrows the stack limit (from about 128 channels x 512 frames). Products of
// at most product_chunk frames stay below it up to 128 x 128 weights; larger
// weight matrices use the coefficient-wise product, which needs no workspace.
constexpr Eigen::Index product_chunk = 64;
// 128 x 128 is 16384 coefficients; a weight block with more than that takes the lazy product in
// multiply_into.
constexpr Eigen::Index largest_blocked_weights = 128 * 128;

// One non-template product keeps the number of Eigen product instantiations
// (and so the build time) small; every caller's blocks bind to these views.
void multiply_into(const ConstMatrixView& weight, const ConstMatrixView& input, MatrixView out, bool accumulate)
{
    // Above the limit, chunking the frames would not keep the blocked product's workspace small
    // enough, so all frames go through the lazy product at once.
    if (weight.size() > largest_blocked_weights) {
        if (accumulate)
            out.noalias() += weight.lazyProduct(input);
        else
            out.noalias() = weight.lazyProduct(input);
        return;
    }
    // Otherwise the frames are cut into chunks of at most 64 columns, so 150 frames run as 64, 64
    // and 22.
    for (Eigen::Index start = 0; start < input.cols(); start += product_chunk) {
        const Eigen::Index length = std::min(product_chunk, input.cols() - start);
        // With accumulate the product is added to out, which lets Conv1D sum all its taps into one
        // output.
        if (accumulate)
            out.middleCols(start, length).noalias() += weight * input.middleCols(start, length);
        else
            out.middleCols(start, length).noalias() = weight * input.middleCols(start, length);
    }
}

// out = W * in, using only the diagonal blocks when W is block-diagonal.
void multiply_grouped(const Eigen::MatrixXf& weight, int num_groups, const ConstMatrixView& input, ColumnsView out,
                      bool accumulate)
{
    // A single group is the whole matrix, so the plain product applies.
    if (num_groups == 1) {
        multiply_into(weight, input, out, accumulate);
        return;
    }
    // Group g multiplies only its diagonal block, starting at row g*out_per_group and column
    // g*in_per_group, with its own slice of input rows; the zeros off the diagonal are never read.
    // A 6x4 weight in 2 groups runs as two 3x2 products.
    const Eigen::Index in_per_group = weight.cols() / num_groups;
    const Eigen::Index out_per_group = weight.rows() / num_groups;
    for (int g = 0; g < num_groups; ++g)
        multiply_into(weight.block(g * out_per_group, g * in_per_group, out_per_group, in_per_group),
                      input.middleRows(g * in_per_group, in_per_group),
                      out.middleRows(g * out_per_group, out_per_group), accumulate);
}

// Whole registers of output rows for the wide kernels.
int padded_for_wide(int rows)
{
    // Rounds up to a multiple of 16 floats, one 512-bit register: 20 rows become 32, 16 stays 16
    // and 0 stays 0.
    return (rows + 15) / 16 * 16;
}

// Term k of a (block-diagonal) weight packed for the wide kernels: per group, then per term,
// the group's block with its rows padded with zeros to whole registers, so the kernels' inner
// loops load whole registers without masks.
void pack_for_wide(const Eigen::MatrixXf& weight, int num_groups, int terms, int k, CacheAlignedFloats& packed)
{
    const int in_per_group = static_cast<int>(weight.cols()) / num_groups;
    const int out_per_group = static_cast<int>(weight.rows()) / num_groups;
    const int padded = padded_for_wide(out_per_group);
    // The requested size does not depend on k, so the calls made for successive terms all work in
    // a buffer of the same size and each fills only its own slices.
    packed.resize(static_cast<std::size_t>(num_groups) * terms * padded * in_per_group);
    for (int g = 0; g < num_groups; ++g) {
        // Group g, term k starts at (g*terms + k)*padded*in_per_group, and inside it each input
        // column is one run of padded output rows. With 2 groups, 20 rows per group (padded to
        // 32), 4 inputs per group and 3 terms, the buffer holds 768 floats and group 1, term 2
        // starts at 640.
        float* block = packed.data() + (static_cast<long>(g) * terms + k) * padded * in_per_group;
        for (int i = 0; i < in_per_group; ++i)
            for (int j = 0; j < padded; ++j)
                block[i * padded + j] = j < out_per_group ? weight(g * out_per_group + j, g * in_per_group + i) : 0.0f;
    }
}

// out = sum over terms k of W_k inputs_k (+ bias) through the wide kernels, one group at a time.
// packed holds the weights as pack_for_wide leaves them; inputs[k] points at the whole input;
// group_weights and group_inputs (terms entries each) receive one group's pointers.
void multiply_grouped_wide(const float* packed, int out_rows, int in_rows, int num_groups, int terms,
                           const float* const* inputs, long input_stride, const float* bias, float* out,
                           long out_stride, int num_frames, const float** group_weights, const float** group_inputs)
{
    const int in_per_group = in_rows / num_groups;
    const int out_per_group = out_rows / num_groups;
    const int padded = padded_for_wide(out_per_group);
    // Because the data is column-major, moving g*in_per_group rows down is an element offset into
    // each column; the output and the bias are offset the same way by g*out_per_group.
    for (int g = 0; g < num_groups; ++g) {
        // The pointer arrays are scratch supplied by the caller, so nothing is allocated per
        // block.
        for (int k = 0; k < terms; ++k) {
            group_weights[k] = packed + (static_cast<long>(g) * terms + k) * padded * in_per_group;
            group_inputs[k] = inputs[k] + g * in_per_group;
        }
        const conv_kernels::ProductTerms product {
            out_per_group, in_per_group, terms,        group_weights,
            padded,        group_inputs, input_stride, bias ? bias + g * out_per_group : nullptr};
        // The kernel writes out_per_group rows of num_frames columns, stepping out_stride floats
        // between columns, and adds the bias itself when one is given.
        conv_kernels::multiply_avx512(product, out + g * out_per_group, out_stride, num_frames);
    }
}

}  // namespace

Conv1x1::Conv1x1(int in_channels_, int out_channels_, bool do_bias_, int num_groups_)
    : is_depthwise(false),
      channels(0),
      num_groups(num_groups_),
      do_bias(do_bias_),
      in_channels(in_channels_),
      out_channels(out_channels_),
      wide(false)
{
    check_groups(in_channels, out_channels, num_groups);
    // Every channel is its own group here, so the weight is a diagonal and is kept as one scale
    // per channel rather than as a mostly zero matrix.
    is_depthwise = in_channels == out_channels && in_channels == num_groups;
    // The wide path needs both the kernels and at least kWideMinimumRows output rows per group, or
    // per layer when depthwise.
    wide = wide_kernels::in_use() &&
           (is_depthwise ? out_channels : out_channels / num_groups) >= conv_kernels::kWideMinimumRows;
    if (is_depthwise) {
        channels = in_channels;
        depthwise_weight = Eigen::VectorXf::Zero(in_channels);
    } else {
        weight = Eigen::MatrixXf::Zero(out_channels, in_channels);
    }
    if (do_bias)
        bias = Eigen::VectorXf::Zero(out_channels);
    // Packed now as well, so a block processed before its weights are set reads zeros.
    if (wide && !is_depthwise)
        pack_for_wide(weight, num_groups, 1, 0, wide_weights);
}

void Conv1x1::set_weights_(WeightsIterator& weights)
{
    // Reads exactly get_num_weights values: one per channel when depthwise, otherwise per group,
    // output row and input column within the group; then out_channels biases.
    if (is_depthwise) {
        for (int c = 0; c < channels; ++c)
            depthwise_weight(c) = *(weights++);
    } else {
        const int in_per_group = in_channels / num_groups;
        const int out_per_group = out_channels / num_groups;
        for (int g = 0; g < num_groups; ++g)
            for (int j = 0; j < out_per_group; ++j)
                for (int i = 0; i < in_per_group; ++i)
                    weight(g * out_per_group + j, g * in_per_group + i) = *(weights++);
    }
    if (do_bias)
        for (int j = 0; j < out_channels; ++j)
            bias(j) = *(weights++);
    // The packed copy is rebuilt so the wide path sees the new weights.
    if (wide && !is_depthwise)
        pack_for_wide(weight, num_groups, 1, 0, wide_weights);
}

long Conv1x1::get_num_weights() const
{
    // A grouped matrix has out*in/groups weights outside the zeros: 16 in, 16 out and 4 groups
    // give 64, plus 16 biases makes 80.
    const long matrix_weights = is_depthwise ? channels : static_cast<long>(out_channels) * in_channels / num_groups;
    return matrix_weights + (do_bias ? out_channels : 0);
}

void Conv1x1::SetMaxBufferSize(int max_buffer_size)
{
    // The new columns are not cleared; every block overwrites the columns it returns.
    output.resize(out_channels, max_buffer_size);
}

void Conv1x1::process_(const ConstMatrixView& input, int num_frames)
{
    check_frames(num_frames, output.cols());
    // The wide kernels write straight into output and add the bias themselves, so the Eigen steps
    // below are skipped.
    if (wide) {
        const float* inputs[1] = {input.data()};
        const float* biases = do_bias ? bias.data() : nullptr;
        if (is_depthwise) {
            const float* weights[1] = {depthwise_weight.data()};
            const conv_kernels::ProductTerms product {channels, channels, 1, weights, 0, inputs, input.outerStride(),
                                                      biases};
            conv_kernels::multiply_depthwise_avx512(product, output.data(), output.outerStride(), num_frames);
        } else {
            const float* group_weights[1];
            const float* group_inputs[1];
            multiply_grouped_wide(wide_weights.data(), out_channels, in_channels, num_groups, 1, inputs,
                                  input.outerStride(), biases, output.data(), output.outerStride(), num_frames,
                                  group_weights, group_inputs);
        }
        return;
    }
    // Only the first num_frames columns are computed; later columns keep whatever an earlier,
    // longer block left there.
    auto out = output.leftCols(num_frames);
    const auto in = input.leftCols(num_frames);
    if (is_depthwise)
        out.noalias() = depthwise_weight.asDiagonal() * in;
    else
        multiply_grouped(weight, num_groups, in, out, false);
    if (do_bias)
        out.colwise() += bias;
}

ColumnsView Conv1x1::GetOutput(int num_frames)
{
    return output.leftCols(num_frames);
}

void RingBuffer::Reset(int channels, int max_buffer_size_)
{
    max_buffer_size = max_buffer_size_;
    // The storage holds max_lookback columns of history, room for blocks, and another max_lookback
    // columns of slack. Starting at max_lookback keeps the first reads at or after column 0; a
    // lookback of 6 with blocks of up to 64 frames gives 76 columns and a start at 6.
    storage = Eigen::MatrixXf::Zero(channels, 2 * max_lookback + max_buffer_size);
    write_pos = max_lookback;
}

void RingBuffer::Rewind()
{
    // The block does not fit, so write_pos > 2 * max_lookback and the moved
    // columns never overlap their destination.
    storage.leftCols(max_lookback) = storage.middleCols(write_pos - max_lookback, max_lookback);
    // Only the max_lookback columns that the next block's reads can reach are kept.
    write_pos = max_lookback;
}

void RingBuffer::Write(const ConstMatrixView& input, int num_frames)
{
    check_frames(num_frames, max_buffer_size);
    // With that layout, once write_pos has reached 70, a 10-frame block would end at 80 > 76.
    // Columns 64..69 are moved to 0..5 and the block is written from column 6.
    if (write_pos + num_frames > storage.cols())
        Rewind();
    // Write does not move write_pos; the caller advances the buffer after reading, so a read with
    // lookback 0 returns the block just written.
    storage.middleCols(write_pos, num_frames) = input.leftCols(num_frames);
}

ColumnsView RingBuffer::Read(int num_frames, int64_t lookback)
{
    // The view starts lookback columns before the current block; lookback must not exceed
    // max_lookback or the read starts before column 0.
    return storage.middleCols(write_pos - lookback, num_frames);
}

Eigen::VectorXf RingBuffer::GetNewestColumn() const
{
    // The column before write_pos is the newest frame once the last block has been advanced past;
    // any position outside the storage gives a zero column.
    if (write_pos < 1 || write_pos > storage.cols())
        return Eigen::VectorXf::Zero(storage.rows());
    return storage.col(write_pos - 1);
}

void RingBuffer::Fill(const Eigen::VectorXf& column)
{
    // A column of another length resizes the storage to match, keeping the same width.
    if (storage.rows() != column.size())
        storage.resize(column.size(), 2 * max_lookback + max_buffer_size);
    // Every column now holds the same values, so the history reads as a constant input and the
    // next write starts at the usual offset.
    storage.colwise() = column;
    write_pos = max_lookback;
}

void Conv1D::set_size_(int in_channels_, int out_channels_, int kernel_size_, bool do_bias, int dilation_,
                       int num_groups_)
{
    check_groups(in_channels_, out_channels_, num_groups_);
    // A negative size or dilation would make the history reads run outside the storage.
    if (kernel_size_ < 0)
        throw std::invalid_argument("Conv1D: kernel_size must not be negative");
    if (dilation_ < 0)
        throw std::invalid_argument("Conv1D: dilation must not be negative");

    in_channels = in_channels_;
    out_channels = out_channels_;
    kernel_size = kernel_size_;
    dilation = dilation_;
    num_groups = num_groups_;
    is_depthwise = in_channels == out_channels && in_channels == num_groups;
    weight.clear();
    depthwise_weight.clear();
    if (is_depthwise) {
        channels = in_channels;
        depthwise_weight.assign(kernel_size, Eigen::VectorXf::Zero(in_channels));
    } else {
        channels = 0;
        weight.assign(kernel_size, Eigen::MatrixXf::Zero(out_channels, in_channels));
    }
    // An empty bias vector means no bias; Process, process_wide and get_num_weights test its size.
    bias = do_bias ? Eigen::VectorXf::Zero(out_channels) : Eigen::VectorXf();
    prewarm_snapshot = Eigen::VectorXf::Zero(in_channels);
    // A snapshot taken with the old size is no longer usable.
    prewarm_snapshot_valid = false;

    wide = wide_kernels::in_use() &&
           (is_depthwise ? out_channels : out_channels / num_groups) >= conv_kernels::kWideMinimumRows;
    // Packed now as well, so a block processed before its weights are set reads zeros.
    pack_wide_weights();
    // The per-tap pointer arrays are sized here so that process_wide allocates nothing on the
    // audio thread.
    tap_inputs.assign(kernel_size, nullptr);
    group_weights.assign(kernel_size, nullptr);
    group_inputs.assign(kernel_size, nullptr);
}

void Conv1D::set_weights_(WeightsIterator& weights)
{
    // The order is channel then tap when depthwise, and group, output row, input column, then tap
    // otherwise, with taps innermost; the biases follow.
    if (is_depthwise) {
        for (int c = 0; c < channels; ++c)
            for (int k = 0; k < kernel_size; ++k)
                depthwise_weight[k](c) = *(weights++);
    } else {
        const int in_per_group = in_channels / num_groups;
        const int out_per_group = out_channels / num_groups;
        for (int g = 0; g < num_groups; ++g)
            for (int j = 0; j < out_per_group; ++j)
                for (int i = 0; i < in_per_group; ++i)
                    for (int k = 0; k < kernel_size; ++k)
                        weight[k](g * out_per_group + j, g * in_per_group + i) = *(weights++);
    }
    for (Eigen::Index j = 0; j < bias.size(); ++j)
        bias(j) = *(weights++);
    prewarm_snapshot_valid = false;
    pack_wide_weights();
}

void Conv1D::pack_wide_weights()
{
    // Each tap is packed as term k of one buffer, which multiply_grouped_wide walks as a sum of
    // kernel_size products.
    wide_weights.clear();
    if (wide && !is_depthwise)
        for (int k = 0; k < kernel_size; ++k)
            pack_for_wide(weight[k], num_groups, kernel_size, k, wide_weights);
}

void Conv1D::set_size_and_weights_(int in_channels_, int out_channels_, int kernel_size_, int dilation_, bool do_bias,
                                   int num_groups_, WeightsIterator& weights)
{
    set_size_(in_channels_, out_channels_, kernel_size_, do_bias, dilation_, num_groups_);
    set_weights_(weights);
}

long Conv1D::get_num_weights() const
{
    // 8 in, 8 out, kernel 3 and 2 groups give 8*8*3/2 = 96 tap weights, plus 8 biases makes 104.
    const long taps = is_depthwise ? static_cast<long>(channels) * kernel_size
                                   : static_cast<long>(out_channels) * in_channels * kernel_size / num_groups;
    return taps + static_cast<long>(bias.size());
}

void Conv1D::SetMaxBufferSize(int max_buffer_size_)
{
    max_buffer_size = max_buffer_size_;
    // The oldest tap reaches dilation*(kernel_size-1) frames back: kernel 3 with dilation 4 gives
    // 8, and kernel 0 gives 0 because of the max.
    input_ring.SetMaxLookback(static_cast<int64_t>(dilation) * std::max(kernel_size - 1, 0));
    // The history starts as zeros, so the first block sees silence before it.
    input_ring.Reset(in_channels, max_buffer_size);
    output = Eigen::MatrixXf::Zero(out_channels, max_buffer_size);
}

void Conv1D::Process(const ConstMatrixView& input, int num_frames)
{
    check_frames(num_frames, output.cols());
    // The block is written first so that the last tap, with lookback 0, reads the current frames.
    input_ring.Write(input, num_frames);
    if (wide) {
        process_wide(num_frames);
        input_ring.Advance(num_frames);
        return;
    }
    auto out = output.leftCols(num_frames);
    // The taps accumulate into out, so it must start at zero.
    out.setZero();
    for (int k = 0; k < kernel_size; ++k) {
        // With kernel 3 and dilation 2 the lookbacks are 4, 2 and 0, oldest tap first.
        const int64_t lookback = static_cast<int64_t>(dilation) * (kernel_size - 1 - k);
        const auto history = input_ring.Read(num_frames, lookback);
        if (is_depthwise)
            out.noalias() += depthwise_weight[k].asDiagonal() * history;
        else
            multiply_grouped(weight[k], num_groups, history, out, true);
    }
    if (bias.size() > 0)
        out.colwise() += bias;
    // The ring is advanced only after every tap has read this block.
    input_ring.Advance(num_frames);
}

void Conv1D::process_wide(int num_frames)
{
    // in_channels serves when there are no taps; otherwise each view comes from the same storage,
    // so the last one's stride holds for all.
    long history_stride = in_channels;
    for (int k = 0; k < kernel_size; ++k) {
        const auto history = input_ring.Read(num_frames, static_cast<int64_t>(dilation) * (kernel_size - 1 - k));
        tap_inputs[k] = history.data();
        history_stride = history.outerStride();
    }
    const float* biases = bias.size() > 0 ? bias.data() : nullptr;
    if (is_depthwise) {
        // Taken afresh every block: a copied convolution must not point at the original's storage.
        for (int k = 0; k < kernel_size; ++k)
            group_weights[k] = depthwise_weight[k].data();
        const conv_kernels::ProductTerms product {channels, channels,          kernel_size,    group_weights.data(),
                                                  0,        tap_inputs.data(), history_stride, biases};
        conv_kernels::multiply_depthwise_avx512(product, output.data(), output.outerStride(), num_frames);
        return;
    }
    multiply_grouped_wide(wide_weights.data(), out_channels, in_channels, num_groups, kernel_size, tap_inputs.data(),
                          history_stride, biases, output.data(), output.outerStride(), num_frames, group_weights.data(),
                          group_inputs.data());
}

ColumnsView Conv1D::GetOutput(int num_frames)
{
    return output.leftCols(num_frames);
}

void Conv1D::store_prewarm_snapshot()
{
    // The snapshot is the newest input frame seen so far, or zeros if the ring has none.
    prewarm_snapshot = input_ring.GetNewestColumn();
    prewarm_snapshot_valid = true;
}

void Conv1D::apply_prewarm_snapshot()
{
    // Fills the whole history with the snapshot, so the convolution behaves as if that frame had
    // been held constant; prewarm_snapshot_valid is not checked here.
    input_ring.Fill(prewarm_snapshot);
}

// From the condition, the inner 1x1 convolution makes input_dim scales, followed by input_dim
// offsets when shift is set, which is why it has twice the outputs then; its bias is always on.
FiLM::FiLM(int condition_dim, int input_dim_, bool shift_, int num_groups)
    : conv(condition_dim, input_dim_ * (shift_ ? 2 : 1), true, num_groups),
      shift(shift_),
      input_dim(input_dim_)
{ }

void FiLM::SetMaxBufferSize(int max_buffer_size)
{
    conv.SetMaxBufferSize(max_buffer_size);
    output.resize(input_dim, max_buffer_size);
}

void FiLM::process_(const ConstMatrixView& input, const ConstMatrixView& condition, int num_frames)
{
    check_frames(num_frames, output.cols());
    conv.process_(condition, num_frames);
    const auto parameters = conv.GetOutput(num_frames);
    for (int t = 0; t < num_frames; ++t) {
        const float* x = input.col(t).data();
        const float* scale = parameters.col(t).data();
        float* y = output.col(t).data();
        if (shift) {
            const float* offset = scale + input_dim;
            // Each channel becomes x * scale + offset in one fused multiply-add.
            for (int i = 0; i < input_dim; ++i)
                y[i] = std::fma(x[i], scale[i], offset[i]);
        } else {
            for (int i = 0; i < input_dim; ++i)
                y[i] = x[i] * scale[i];
        }
    }
}

void FiLM::process_in_place(MatrixView input, const ConstMatrixView& condition, int num_frames)
{
    // The result goes to output first and is then copied over the input.
    process_(input, condition, num_frames);
    input.leftCols(num_frames) = output.leftCols(num_frames);
}

ColumnsView FiLM::GetOutput(int num_frames)
{
    return output.leftCols(num_frames);
}

GatingActivation::GatingActivation(activations::Activation::Ptr primary_, activations::Activation::Ptr secondary_,
                                   int channels_)
    : primary(std::move(primary_)),
      secondary(std::move(secondary_)),
      channels(channels_)
{
    // z holds 2*channels rows: the top half through primary is multiplied by the bottom half
    // through secondary, and the product replaces the top half while the bottom half is left
    // unchanged.
    if (channels < 1)
        throw std::invalid_argument("GatingActivation: number of input channels must be positive");
    primary_scratch.resize(channels, activation_chunk);
    secondary_scratch.resize(channels, activation_chunk);
}

void GatingActivation::apply(MatrixView z, int num_frames)
{
    for (int start = 0; start < num_frames; start += activation_chunk) {
        // Frames run in chunks of up to 32, so 70 frames run as 32, 32 and 6.
        const int frames = std::min(activation_chunk, num_frames - start);
        auto a = primary_scratch.leftCols(frames);
        auto b = secondary_scratch.leftCols(frames);
        // Copies into scratch with exactly channels rows, so the activations work on adjacent
        // columns whose rows are the real channels, which a per-channel activation needs.
        a = z.block(0, start, channels, frames);
        b = z.block(channels, start, channels, frames);
        primary->apply(a);
        secondary->apply(b);
        z.block(0, start, channels, frames) = a.cwiseProduct(b);
    }
}

BlendingActivation::BlendingActivation(activations::Activation::Ptr primary_, activations::Activation::Ptr secondary_,
                                       int channels_)
    : primary(std::move(primary_)),
      secondary(std::move(secondary_)),
      channels(channels_)
{
    // A negative channel count is treated as zero rows, and apply then does nothing.
    const int rows = std::max(channels, 0);
    raw_scratch.resize(rows, activation_chunk);
    primary_scratch.resize(rows, activation_chunk);
    secondary_scratch.resize(rows, activation_chunk);
}

void BlendingActivation::apply(MatrixView z, int num_frames)
{
    if (channels <= 0)
        return;
    for (int start = 0; start < num_frames; start += activation_chunk) {
        const int frames = std::min(activation_chunk, num_frames - start);
        auto x = raw_scratch.leftCols(frames);
        auto a = primary_scratch.leftCols(frames);
        auto g = secondary_scratch.leftCols(frames);
        x = z.block(0, start, channels, frames);
        // The raw half is kept in x because a is overwritten by the activation.
        a = x;
        g = z.block(channels, start, channels, frames);
        primary->apply(a);
        secondary->apply(g);
        const long count = static_cast<long>(channels) * frames;
        const float* raw = x.data();
        const float* activated = a.data();
        const float* gate = g.data();
        float* blended = a.data();
        for (long i = 0; i < count; ++i)
            blended[i] = std::fma(gate[i], activated[i], (1.0f - gate[i]) * raw[i]);
        z.block(0, start, channels, frames) = a;
    }
}

}  // namespace nam
