#pragma once
// The common WaveNet layer (dense dilated convolution, input mixin, activation
// or the tanh-sigmoid gate, FiLM right before or after a tanh, 1x1 residual
// mixer; no groups or head 1x1) as one kernel: all taps and the mixin are accumulated per block of frames in vector
// registers, with weights stored in the order the kernel reads them. The
// kernels (AVX2 or AVX-512) are chosen when the layer is created.
// Rows are padded to whole vectors inside; views expose only the real channels.
// Audio thread: process() allocates nothing once SetMaxBufferSize() has run.
#include <memory>

#include <Eigen/Dense>

#include "nam/layers/activations.h"
#include "nam/layers/conv.h"

namespace nam::wavenet {

// A FiLM right before or after the activation: scale (and shift) rows from the
// condition, one ungrouped 1x1 with bias.
struct FusedFiLM {
    bool active = false;
    bool shift = false;
};

class FusedLayer {
public:
    // A gated layer passes its secondary activation. Empty when the channel
    // count, the gate or the FiLM has no kernel (more than 32 channels; a gate
    // other than tanh times sigmoid, or over more than 16 channels; FiLM with
    // an activation other than tanh, or with a gate).
    static std::unique_ptr<FusedLayer> create(int channels, int condition_size, int kernel_size, int dilation,
                                              activations::Activation::Ptr activation,
                                              const activations::Activation* gate_secondary = nullptr,
                                              FusedFiLM before_activation = {}, FusedFiLM after_activation = {});
    virtual ~FusedLayer() = default;

    // The flat weights of the convolution, the input mixin and the 1x1 mixer,
    // each in its file order (per output, per input[, per tap]; then biases).
    virtual void set_weights(const float* conv, const float* mixin, const float* layer1x1) = 0;
    // The flat weights of the FiLM 1x1s in file order (null for an inactive one).
    virtual void set_film_weights(const float* before_activation, const float* after_activation) = 0;
    // Sizes the storage and clears the history.
    virtual void SetMaxBufferSize(int max_buffer_size) = 0;
    // x: channels x num_frames, condition: condition_size x num_frames.
    // head_sum (channels x num_frames, may be null) gets the activated rows
    // added; only layers without row padding take it, see adds_to_head_sum().
    virtual void process(const ConstMatrixView& x, const ConstMatrixView& condition, int num_frames,
                         float* head_sum) = 0;
    // Whether process() can add to a dense channels-row head sum in passing.
    bool adds_to_head_sum() const { return padded_rows == channels; }

    ConstMatrixView GetOutput(int num_frames) const { return output.topLeftCorner(channels, num_frames); }
    ConstMatrixView GetActivated(int num_frames) const { return z.topLeftCorner(channels, num_frames); }

    // Snapshot prewarm, as for a convolution: remember the newest input frame
    // after silence, later refill the whole history with it.
    bool has_prewarm_snapshot() const { return snapshot_valid; }
    void store_prewarm_snapshot();
    void apply_prewarm_snapshot();

protected:
    FusedLayer(int channels, int padded_rows, int condition_size, int kernel_size, int dilation,
               activations::Activation::Ptr activation);
    // Copies the block into the history (moving the recent past to the front
    // first when it would not fit) and returns the column where it starts.
    Eigen::Index write_history(const ConstMatrixView& x, int num_frames);
    void resize(int max_buffer_size);

    const int channels;
    const int padded_rows;
    const int condition_size;
    const int kernel_size;
    const int dilation;
    const Eigen::Index lookback;
    activations::Activation::Ptr activation;
    Eigen::MatrixXf history;  // padded_rows x (2 lookback + 4 max frames)
    Eigen::Index write_pos = 0;
    Eigen::MatrixXf z;  // padded_rows x max frames
    Eigen::MatrixXf output;  // padded_rows x max frames
    Eigen::VectorXf snapshot;
    bool snapshot_valid = false;
};

}  // namespace nam::wavenet
