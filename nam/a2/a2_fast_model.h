#pragma once
// The fixed A2 WaveNet layout (one array of 23 LeakyReLU layers, a 16-tap head)
// with its residual width C fixed at compile time. Same weights, same output as
// the generic WaveNet built from the same file, up to float rounding.
// Audio thread: process() follows the block contract of nam::DSP (model/dsp.h).
#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "nam/model/dsp.h"
#include "nam/a2/a2_layout.h"
#include "nam/kernels/cache_aligned.h"

namespace nam::wavenet {

// Whole vector registers of floats (SSE and AVX widths).
typedef float FloatX4 __attribute__((vector_size(16)));
typedef float FloatX8 __attribute__((vector_size(32)));

template <int C> class A2FastModel : public DSP {
public:
    static_assert(C == 3 || C == 8, "the A2 layout exists with 3 or 8 channels");
    static constexpr int kLayerCount = kA2LayerCount;
    static constexpr int kHeadTaps = 16;

    // Reads the flat weight list in file order; throws when it is short or long.
    A2FastModel(const std::vector<float>& weights, double expected_sample_rate);

    void prewarm() override;
    void process(const float* const* input, float* const* output, int num_frames) noexcept override;
    int PrewarmSamples() override;
    void SetMaxBufferSize(int maxBufferSize) override;

    // One frame of C channels, padded to a whole vector register.
    using Frame = std::conditional_t<C <= 4, FloatX4, FloatX8>;

private:
    // Power-of-two ring of frames; the max-buffer-size frames after the ring
    // mirror its first frames, so every window of a block is contiguous.
    struct History {
        int lookback = 0;
        std::vector<Frame> frames;
        int64_t write_pos = 0;
        int64_t mask = 0;
        Frame snapshot {};

        void resize(int max_frames);
        // Writes a block at the write position and returns where it started.
        int64_t write(const Frame* block, int num_frames, int max_frames);
        // The frame lag frames before the first frame of the block that started at start.
        const Frame* window(int64_t start, int lag) const { return frames.data() + ((start - lag) & mask); }
        void take_snapshot() { snapshot = frames[(write_pos - 1) & mask]; }
        void fill_from_snapshot();
    };

    // The same ring for the wide kernels, planar: C rows of `stride` floats, each a ring of
    // frames followed by its mirrored first max-buffer-size frames.
    struct PlanarHistory {
        int lookback = 0;
        CacheAlignedFloats values;
        long stride = 0;
        int64_t write_pos = 0;
        int64_t mask = 0;
        std::array<float, C> snapshot {};

        void resize(int max_frames);
        // Writes C rows of a block (rows block_stride floats apart) and returns where it started.
        int64_t write(const float* block, long block_stride, int num_frames, int max_frames);
        // Channel 0 of the frame lag frames before the block that started at start.
        const float* window(int64_t start, int lag) const { return values.data() + ((start - lag) & mask); }
        void take_snapshot();
        void fill_from_snapshot();
    };

    struct Layer {
        int kernel_size = 0;
        int dilation = 0;
        std::vector<Frame> conv_weights;  // [tap * C + input channel] = column of C outputs
        Frame conv_bias {};
        Frame mixin {};
        std::array<Frame, C> out_weights {};  // [input channel] = column of C outputs
        Frame out_bias {};
        History history;
        PlanarHistory planar_history;  // used instead of history by the wide kernels
    };

    void run_layer(Layer& layer, const float* x, int num_frames);
    void process_wide(const float* x, float* y, int num_frames);
    // Every layer's history and the head's, of the path in use.
    template <typename Visit> void for_each_history(Visit&& visit);
    template <int K> void run_layer_taps(Layer& layer, const float* x, int num_frames);
    template <int K, int Block> void layer_block(const Layer& layer, const Frame* const* taps, const float* x, int t);

    std::vector<Layer> layers;
    Frame rechannel {};
    std::array<Frame, kHeadTaps> head_weights {};
    float head_bias = 0.0f;
    float head_scale = 1.0f;
    History head_history;
    std::vector<Frame> layer_input;  // X
    std::vector<Frame> head_sum;
    std::vector<Frame> activated;  // Z
    // The wide kernels' planar X, head sum and head history.
    CacheAlignedFloats planar_input;
    CacheAlignedFloats planar_head_sum;
    PlanarHistory planar_head_history;
    int prewarm_samples = 0;
    bool wide_layers = false;  // the planar AVX-512 path runs (eight channels only)
    bool snapshot_valid = false;
};

extern template class A2FastModel<3>;
extern template class A2FastModel<8>;

}  // namespace nam::wavenet
