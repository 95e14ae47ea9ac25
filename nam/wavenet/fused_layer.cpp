#include "nam/wavenet/fused_layer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace nam::wavenet {
namespace {

typedef float FloatX4 __attribute__((vector_size(16)));
typedef float FloatX8 __attribute__((vector_size(32)));

template <typename Vec>
inline Vec load(const float* p) {
    Vec v;
    std::memcpy(&v, p, sizeof(Vec));
    return v;
}

template <typename Vec>
inline void store(float* p, const Vec& v) {
    std::memcpy(p, &v, sizeof(Vec));
}

// acc[b] += W * src(:, b) for Block frames; W has `inputs` columns of V vectors,
// src frames are `stride` floats apart.
template <typename Vec, int V, int Block>
inline void accumulate(Vec (&acc)[Block][V], const Vec* weights, int inputs, const float* src, Eigen::Index stride) {
    for (int i = 0; i < inputs; ++i) {
        Vec w[V];
        for (int v = 0; v < V; ++v) w[v] = weights[i * V + v];
        for (int b = 0; b < Block; ++b) {
            const float s = src[b * stride + i];
            for (int v = 0; v < V; ++v) acc[b][v] += w[v] * s;
        }
    }
}

// P padded rows held in V vectors of Width floats.
template <typename Vec, int Width, int P>
class FusedLayerOf final : public FusedLayer {
public:
    static constexpr int V = P / Width;
    // Enough accumulators to hide the multiply-add latency, few enough to stay in registers.
    static constexpr int kBlock = std::min(8, 12 / V);

    FusedLayerOf(int channels_, int condition_size_, int kernel_size_, int dilation_,
                 activations::Activation::Ptr activation_)
        : FusedLayer(channels_, P, condition_size_, kernel_size_, dilation_, std::move(activation_)),
          conv_weights(static_cast<std::size_t>(kernel_size_) * channels_ * V, Vec{}),
          mixin_weights(static_cast<std::size_t>(condition_size_) * V, Vec{}),
          out_weights(static_cast<std::size_t>(channels_) * V, Vec{}),
          taps(static_cast<std::size_t>(kernel_size_)) {}

    void set_weights(const float* conv, const float* mixin, const float* layer1x1) override {
        const int c = channels;
        for (int j = 0; j < c; ++j)
            for (int i = 0; i < c; ++i)
                for (int k = 0; k < kernel_size; ++k) set_lane(conv_weights, (k * c + i) * V, j, *conv++);
        for (int j = 0; j < c; ++j) set_lane(conv_bias, 0, j, *conv++);
        for (int j = 0; j < c; ++j)
            for (int i = 0; i < condition_size; ++i) set_lane(mixin_weights, i * V, j, *mixin++);
        for (int j = 0; j < c; ++j)
            for (int i = 0; i < c; ++i) set_lane(out_weights, i * V, j, *layer1x1++);
        for (int j = 0; j < c; ++j) set_lane(out_bias, 0, j, *layer1x1++);
    }

    void SetMaxBufferSize(int max_buffer_size) override { resize(max_buffer_size); }

    void process(const ConstMatrixView& x, const ConstMatrixView& condition, int num_frames,
                 float* head_sum) override {
        const Eigen::Index start = write_history(x, num_frames);
        for (int k = 0; k < kernel_size; ++k)
            taps[k] = history.data() + (start - static_cast<Eigen::Index>(dilation) * (kernel_size - 1 - k)) * P;
        const float* cond = condition.data();
        const Eigen::Index cond_stride = condition.outerStride();
        float* zp = z.data();
        int t = 0;
        for (; t + kBlock <= num_frames; t += kBlock) convolve<kBlock>(t, cond, cond_stride, zp);
        for (; t < num_frames; ++t) convolve<1>(t, cond, cond_stride, zp);

        if (eigen_tanh) {
            // Eigen's vectorised tanh: within 5 ulp of std::tanh, about 4x cheaper per element here.
            Eigen::Map<Eigen::ArrayXf> activated(zp, static_cast<Eigen::Index>(P) * num_frames);
            activated = activated.tanh();
        } else if (activation->depends_on_row()) {
            // One run over the padded block would move per-channel parameters (PReLU slopes) on by
            // the padding every frame: apply it frame by frame to the real rows only.
            for (int frame = 0; frame < num_frames; ++frame)
                activation->apply(zp + static_cast<Eigen::Index>(frame) * P, static_cast<long>(channels));
        } else {
            activation->apply(zp, static_cast<long>(P) * num_frames);
        }

        const float* residual = history.data() + start * P;
        float* out = output.data();
        t = 0;
        for (; t + kBlock <= num_frames; t += kBlock) mix<kBlock>(t, residual, zp, out, head_sum);
        for (; t < num_frames; ++t) mix<1>(t, residual, zp, out, head_sum);
        write_pos = start + num_frames;
    }

private:
    // Element assignment rather than a reference: not every compiler binds references to vector lanes.
    template <class Vectors>
    static void set_lane(Vectors& vectors, int first, int row, float value) {
        vectors[first + row / Width][row % Width] = value;
    }

    // z(:, t) = bias + sum over taps of W_k x(t - lag_k) + mixin c(t).
    template <int Block>
    void convolve(int t, const float* cond, Eigen::Index cond_stride, float* zp) const {
        Vec acc[Block][V];
        for (int b = 0; b < Block; ++b)
            for (int v = 0; v < V; ++v) acc[b][v] = conv_bias[v];
        for (int k = 0; k < kernel_size; ++k)
            accumulate<Vec, V, Block>(acc, conv_weights.data() + static_cast<std::size_t>(k) * channels * V, channels,
                                      taps[k] + static_cast<Eigen::Index>(t) * P, P);
        accumulate<Vec, V, Block>(acc, mixin_weights.data(), condition_size, cond + t * cond_stride, cond_stride);
        for (int b = 0; b < Block; ++b)
            for (int v = 0; v < V; ++v) store(zp + static_cast<Eigen::Index>(t + b) * P + v * Width, acc[b][v]);
    }

    // out(:, t) = x(:, t) + W1 z(:, t) + b1, with x read back from the history;
    // head(:, t) += z(:, t) while z is at hand.
    template <int Block>
    void mix(int t, const float* residual, const float* zp, float* out, float* head) const {
        Vec acc[Block][V];
        for (int b = 0; b < Block; ++b)
            for (int v = 0; v < V; ++v)
                acc[b][v] = out_bias[v] + load<Vec>(residual + static_cast<Eigen::Index>(t + b) * P + v * Width);
        accumulate<Vec, V, Block>(acc, out_weights.data(), channels, zp + static_cast<Eigen::Index>(t) * P, P);
        for (int b = 0; b < Block; ++b)
            for (int v = 0; v < V; ++v) store(out + static_cast<Eigen::Index>(t + b) * P + v * Width, acc[b][v]);
        if (!head) return;
        for (int b = 0; b < Block; ++b)
            for (int v = 0; v < V; ++v) {
                float* h = head + static_cast<Eigen::Index>(t + b) * P + v * Width;
                store(h, load<Vec>(h) + load<Vec>(zp + static_cast<Eigen::Index>(t + b) * P + v * Width));
            }
    }

    std::vector<Vec> conv_weights;   // [(tap * channels + input) * V + v]: one output column per input
    std::vector<Vec> mixin_weights;  // [input * V + v]
    std::vector<Vec> out_weights;    // [input * V + v]
    std::array<Vec, V> conv_bias{};
    std::array<Vec, V> out_bias{};
    std::vector<const float*> taps;
};

}  // namespace

std::unique_ptr<FusedLayer> FusedLayer::create(int channels, int condition_size, int kernel_size, int dilation,
                                               activations::Activation::Ptr activation) {
    const auto make = [&](auto tag) -> std::unique_ptr<FusedLayer> {
        using Layer = typename decltype(tag)::type;
        return std::make_unique<Layer>(channels, condition_size, kernel_size, dilation, std::move(activation));
    };
    if (channels <= 4) return make(std::type_identity<FusedLayerOf<FloatX4, 4, 4>>{});
    if (channels <= 8) return make(std::type_identity<FusedLayerOf<FloatX8, 8, 8>>{});
    if (channels <= 16) return make(std::type_identity<FusedLayerOf<FloatX8, 8, 16>>{});
    if (channels <= 24) return make(std::type_identity<FusedLayerOf<FloatX8, 8, 24>>{});
    if (channels <= 32) return make(std::type_identity<FusedLayerOf<FloatX8, 8, 32>>{});
    return nullptr;
}

FusedLayer::FusedLayer(int channels_, int padded_rows_, int condition_size_, int kernel_size_, int dilation_,
                       activations::Activation::Ptr activation_)
    : channels(channels_),
      padded_rows(padded_rows_),
      condition_size(condition_size_),
      kernel_size(kernel_size_),
      dilation(dilation_),
      // Clamped as Conv1D clamps it: kernel size 0 must not give a negative look-back.
      lookback(static_cast<Eigen::Index>(std::max(dilation_, 0)) * std::max(kernel_size_ - 1, 0)),
      activation(std::move(activation_)),
      eigen_tanh(dynamic_cast<const activations::ActivationTanh*>(activation.get()) != nullptr),
      snapshot(Eigen::VectorXf::Zero(padded_rows_)) {}

void FusedLayer::resize(int max_buffer_size) {
    history = Eigen::MatrixXf::Zero(padded_rows, 2 * lookback + 4 * static_cast<Eigen::Index>(max_buffer_size));
    write_pos = lookback;
    z = Eigen::MatrixXf::Zero(padded_rows, max_buffer_size);
    output = Eigen::MatrixXf::Zero(padded_rows, max_buffer_size);
}

Eigen::Index FusedLayer::write_history(const ConstMatrixView& x, int num_frames) {
    if (write_pos + num_frames > history.cols()) {
        // write_pos > 2 lookback here, so the moved columns never overlap.
        history.leftCols(lookback) = history.middleCols(write_pos - lookback, lookback);
        write_pos = lookback;
    }
    const float* src = x.data();
    float* dst = history.data() + write_pos * padded_rows;
    const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(channels);
    for (int t = 0; t < num_frames; ++t) std::memcpy(dst + t * padded_rows, src + t * x.outerStride(), bytes);
    return write_pos;
}

void FusedLayer::store_prewarm_snapshot() {
    snapshot = history.col(write_pos - 1);
    snapshot_valid = true;
}

void FusedLayer::apply_prewarm_snapshot() {
    history.colwise() = snapshot;
    write_pos = lookback;
}

}  // namespace nam::wavenet
