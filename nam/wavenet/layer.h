#pragma once
// One WaveNet layer: dilated convolution plus input mixin, a (gated or
// blended) activation, optional 1x1 output and head mixers and up to eight
// FiLM conditioning points. Rows = channels, columns = frames, column-major.
// Audio thread: process() allocates nothing once SetMaxBufferSize() has run.
#include <array>
#include <memory>
#include <optional>

#include <Eigen/Dense>

#include "nam/layers/activations.h"
#include "nam/layers/conv.h"
#include "nam/wavenet/fused_layer.h"
#include "nam/wavenet/params.h"
#include "nam/wavenet/weight_cursor.h"

namespace nam::wavenet {

class Layer {
public:
    // Builds layer `index` of an array; throws std::invalid_argument when the
    // 1x1 and FiLM settings contradict each other.
    Layer(const LayerArrayParams& params, int index);

    void set_weights_(WeightCursor& weights);
    void SetMaxBufferSize(int max_buffer_size);
    // x: channels x num_frames, condition: condition_size x num_frames; adds
    // this layer's head contribution to head_sum.
    void process(const ConstMatrixView& x, const ConstMatrixView& condition, int num_frames, ColumnsView head_sum);

    // The residual output (channels rows).
    ConstMatrixView GetOutput(int num_frames);

    // Snapshot prewarm of the layer's input history.
    bool has_prewarm_snapshot() const;
    void store_prewarm_snapshot();
    void apply_prewarm_snapshot();

private:
    enum FilmPosition {
        kConvPre,
        kConvPost,
        kInputMixinPre,
        kInputMixinPost,
        kActivationPre,
        kActivationPost,
        kLayer1x1Post,
        kHead1x1Post,
        kFilmCount
    };
    // What this layer adds to the array's head input.
    ConstMatrixView GetHeadContribution(int num_frames);
    // The general path through the individual blocks.
    void process_blocks(const ConstMatrixView& x, const ConstMatrixView& condition, int num_frames);
    void film_in_place(FilmPosition position, MatrixView rows, const ConstMatrixView& condition, int num_frames);

    int channels;
    int bottleneck;
    GatingMode gating_mode;
    Conv1D conv;
    Conv1x1 input_mixin;
    activations::Activation::Ptr activation;
    std::optional<Conv1x1> layer1x1;
    std::optional<Conv1x1> head1x1;
    std::unique_ptr<GatingActivation> gating;
    std::unique_ptr<BlendingActivation> blending;
    std::array<std::unique_ptr<FiLM>, kFilmCount> films;
    Eigen::MatrixXf z;  // gated ? 2 x bottleneck : bottleneck rows
    Eigen::MatrixXf output;  // channels rows
    // Set for plain layers, which then run as one kernel instead of the blocks above.
    std::unique_ptr<FusedLayer> fused;
    bool wide_head_sums;  // the AVX-512 kernel adds the head contribution
};

}  // namespace nam::wavenet
