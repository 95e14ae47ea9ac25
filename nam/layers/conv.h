#pragma once
// Trainable building blocks of the convolutional models. Signals are float
// matrices, rows = channels, columns = frames, column-major; inputs are taken
// as views (any block whose rows are adjacent in memory) and never copied.
// Each block owns its weights and its output storage. Audio thread: process
// calls follow the block contract of nam::DSP (model/dsp.h): num_frames at most the
// size given to SetMaxBufferSize, and then no allocation, free, throw or wait.
#include "nam/kernels/cache_aligned.h"
#include "nam/layers/activations.h"
#include "nam/model/weights.h"

#include <Eigen/Dense>

#include <cstdint>
#include <vector>

namespace nam {

using ConstMatrixView = Eigen::Ref<const Eigen::MatrixXf>;
using MatrixView = Eigen::Ref<Eigen::MatrixXf>;
using ColumnsView = Eigen::Block<Eigen::MatrixXf, -1, -1, true>;

// Throws std::runtime_error unless num_groups >= 1 divides both channel counts (the check every
// grouped block below makes when it is built).
void check_groups(int in_channels, int out_channels, int num_groups);

// Per-frame channel mixer: output(:, t) = W * input(:, t) + bias.
// With in = out = num_groups the layer is depthwise (one weight per channel);
// otherwise num_groups > 1 makes W block-diagonal.
class Conv1x1 {
public:
    Conv1x1(int in_channels, int out_channels, bool do_bias, int num_groups = 1);

    // Depthwise: one weight per channel. Dense: per group, per output channel,
    // per input channel of the group. Then the biases.
    void set_weights_(WeightsIterator& weights);
    void SetMaxBufferSize(int max_buffer_size);
    // input: in_channels x num_frames (at least); writes output columns 0 .. num_frames - 1.
    void process_(const ConstMatrixView& input, int num_frames);
    ColumnsView GetOutput(int num_frames);

    int get_in_channels() const { return in_channels; }
    int get_out_channels() const { return out_channels; }
    long get_num_weights() const;
    bool get_is_depthwise() const { return is_depthwise; }

private:
    Eigen::MatrixXf weight;
    Eigen::VectorXf depthwise_weight;
    bool is_depthwise;
    int channels;
    Eigen::VectorXf bias;
    int num_groups;
    Eigen::MatrixXf output;
    bool do_bias;
    int in_channels;
    int out_channels;
    bool wide;  // the AVX-512 kernels run the product
    CacheAlignedFloats wide_weights;  // the weights as the wide kernels read them (rows padded)
};

// Per-channel input history of a convolution: the current block is written at
// write_pos, with at least max_lookback older frames before it. History is
// moved to the front only when a block would run past the end.
class RingBuffer {
public:
    void SetMaxLookback(int64_t max_lookback_) { max_lookback = max_lookback_; }
    // Clears the history: channels x (2 * max_lookback + max_buffer_size) zeros.
    void Reset(int channels, int max_buffer_size_);
    // Copies the block in at write_pos (rewinding first when it would not fit).
    void Write(const ConstMatrixView& input, int num_frames);
    // The num_frames columns starting lookback frames before the current block.
    ColumnsView Read(int num_frames, int64_t lookback);
    void Advance(int num_frames) { write_pos += num_frames; }

    // The newest column written, zeros when nothing has been written yet.
    Eigen::VectorXf GetNewestColumn() const;
    // Sets every column to the given one, as if that frame had always been the input.
    void Fill(const Eigen::VectorXf& column);

    int64_t get_write_pos() const { return write_pos; }
    int64_t get_max_lookback() const { return max_lookback; }
    const Eigen::MatrixXf& get_storage() const { return storage; }

private:
    void Rewind();

    Eigen::MatrixXf storage;
    int64_t write_pos = 0;
    int64_t max_lookback = 0;
    int max_buffer_size = 0;
};

// Dilated causal convolution over time:
// output(:, t) = sum_k W_k * x(t - dilation * (kernel_size - 1 - k)) + bias,
// frames before the first block reading as zeros. One matrix product per tap
// over the whole block.
class Conv1D {
public:
    void set_size_(int in_channels, int out_channels, int kernel_size, bool do_bias, int dilation, int num_groups = 1);
    // Depthwise: per channel, per tap. Dense: per group, per output channel,
    // per input channel of the group, per tap. Then the biases.
    void set_weights_(WeightsIterator& weights);
    void set_size_and_weights_(int in_channels, int out_channels, int kernel_size, int dilation, bool do_bias,
                               int num_groups, WeightsIterator& weights);
    // Sizes the output and clears the history.
    void SetMaxBufferSize(int max_buffer_size);
    // input: in_channels x num_frames (at least); writes output columns 0 .. num_frames - 1.
    void Process(const ConstMatrixView& input, int num_frames);
    ColumnsView GetOutput(int num_frames);

    // Fast prewarm: remember the newest input frame after processing silence,
    // and later refill the whole history with it instead of processing again.
    // Setting the size or the weights forgets the snapshot. Allocates.
    void store_prewarm_snapshot();
    bool has_prewarm_snapshot() const { return prewarm_snapshot_valid; }
    void apply_prewarm_snapshot();

    int get_in_channels() const { return in_channels; }
    int get_out_channels() const { return out_channels; }
    int get_kernel_size() const { return kernel_size; }
    int get_dilation() const { return dilation; }
    long get_num_weights() const;
    bool get_is_depthwise() const { return is_depthwise; }
    const RingBuffer& get_input_ring() const { return input_ring; }

private:
    // Output columns 0 .. num_frames - 1 from the history, through the wide kernels.
    void process_wide(int num_frames);
    // Copies the taps' weights into wide_weights when the wide kernels run them.
    void pack_wide_weights();

    std::vector<Eigen::MatrixXf> weight;
    std::vector<Eigen::VectorXf> depthwise_weight;
    bool is_depthwise = false;
    int channels = 0;
    Eigen::VectorXf bias;
    int dilation = 1;
    int num_groups = 1;
    RingBuffer input_ring;
    Eigen::VectorXf prewarm_snapshot;
    bool prewarm_snapshot_valid = false;
    Eigen::MatrixXf output;
    int max_buffer_size = 0;
    int in_channels = 0;
    int out_channels = 0;
    int kernel_size = 0;
    bool wide = false;  // the AVX-512 kernels run the taps
    CacheAlignedFloats wide_weights;  // the weights as the wide kernels read them (rows padded)
    // Per-tap pointer scratch of the wide kernels: history windows, and weights and windows of one group.
    std::vector<const float*> tap_inputs;
    std::vector<const float*> group_weights;
    std::vector<const float*> group_inputs;
};

// Feature-wise affine conditioning: a Conv1x1 of the condition gives a scale
// (and with shift, a shift) per input channel: y = x * scale (+ shift).
class FiLM {
public:
    FiLM(int condition_dim, int input_dim, bool shift, int num_groups = 1);

    void set_weights_(WeightsIterator& weights) { conv.set_weights_(weights); }
    long get_num_weights() const { return conv.get_num_weights(); }
    void SetMaxBufferSize(int max_buffer_size);
    // input: input_dim x num_frames, condition: condition_dim x num_frames.
    void process_(const ConstMatrixView& input, const ConstMatrixView& condition, int num_frames);
    // Same result, written back over the input.
    void process_in_place(MatrixView input, const ConstMatrixView& condition, int num_frames);
    ColumnsView GetOutput(int num_frames);

    int get_input_dim() const { return input_dim; }
    int get_condition_dim() const { return conv.get_in_channels(); }
    bool get_shift() const { return shift; }

private:
    Conv1x1 conv;
    Eigen::MatrixXf output;
    bool shift;
    int input_dim;
};

// Gated layer nonlinearity: of z's 2C rows, the first C become
// primary(top) * secondary(bottom). Allocates only at construction.
class GatingActivation {
public:
    GatingActivation(activations::Activation::Ptr primary, activations::Activation::Ptr secondary, int channels);
    // z has at least 2 * channels rows and num_frames columns.
    void apply(MatrixView z, int num_frames);
    int get_channels() const { return channels; }

private:
    activations::Activation::Ptr primary;
    activations::Activation::Ptr secondary;
    int channels;
    Eigen::MatrixXf primary_scratch;
    Eigen::MatrixXf secondary_scratch;
};

// Blended layer nonlinearity: with g = secondary(bottom) and x the top rows,
// the top rows become g * primary(x) + (1 - g) * x. Allocates only at construction.
class BlendingActivation {
public:
    BlendingActivation(activations::Activation::Ptr primary, activations::Activation::Ptr secondary, int channels);
    // z has at least 2 * channels rows and num_frames columns.
    void apply(MatrixView z, int num_frames);
    int get_channels() const { return channels; }

private:
    activations::Activation::Ptr primary;
    activations::Activation::Ptr secondary;
    int channels;
    Eigen::MatrixXf raw_scratch;
    Eigen::MatrixXf primary_scratch;
    Eigen::MatrixXf secondary_scratch;
};

}  // namespace nam
