#include "nam/wavenet/fused_layer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "nam/kernels/cache_aligned.h"
#include "nam/kernels/wide_kernels.h"
#include "nam/wavenet/fused_layer_kernels.h"

namespace nam::wavenet {
namespace {

// Weights on cache lines, in whole lines of 16 floats.
class KernelStorage {
public:
    explicit KernelStorage(std::size_t floats)
        : values((floats + 15) / 16 * 16)
    { }
    float* data() { return values.empty() ? nullptr : values.data(); }

private:
    CacheAlignedFloats values;
};

class FusedLayerWithKernels final : public FusedLayer {
public:
    FusedLayerWithKernels(int channels_, int padded_rows_, int condition_size_, int kernel_size_, int dilation_,
                          activations::Activation::Ptr activation_, fused_kernels::Kernels kernels_,
                          bool applies_activation_, bool gated_, FusedFiLM before_activation,
                          FusedFiLM after_activation)
        : FusedLayer(channels_, padded_rows_, condition_size_, kernel_size_, dilation_, std::move(activation_)),
          kernels(kernels_),
          applies_activation(applies_activation_),
          gated(gated_),
          films {before_activation, after_activation},
          accumulated_rows((gated_ ? 2 : 1) * padded_rows_),
          conv_weights(static_cast<std::size_t>(kernel_size_) * channels_ * accumulated_rows),
          mixin_weights(static_cast<std::size_t>(condition_size_) * accumulated_rows),
          out_weights(static_cast<std::size_t>(channels_) * padded_rows_),
          biases(static_cast<std::size_t>(accumulated_rows + padded_rows_)),
          film_weights(has_films()
                           ? static_cast<std::size_t>(fused_kernels::kFilmMaps) * (condition_size_ + 1) * padded_rows_
                           : 0),
          taps(static_cast<std::size_t>(kernel_size_))
    {
        if (has_films())
            set_identity_films();
        weights = {conv_weights.data(),
                   mixin_weights.data(),
                   out_weights.data(),
                   biases.data(),
                   biases.data() + accumulated_rows,
                   has_films() ? film_weights.data() : nullptr,
                   channels,
                   condition_size,
                   kernel_size};
    }

    void set_weights(const float* conv, const float* mixin, const float* layer1x1) override
    {
        const int c = channels;
        const int r = accumulated_rows;
        const int outputs = (gated ? 2 : 1) * c;
        float* conv_out = conv_weights.data();
        for (int j = 0; j < outputs; ++j)
            for (int i = 0; i < c; ++i)
                for (int k = 0; k < kernel_size; ++k)
                    conv_out[(k * c + i) * r + accumulated_row(j)] = *conv++;
        for (int j = 0; j < outputs; ++j)
            biases.data()[accumulated_row(j)] = *conv++;
        for (int j = 0; j < outputs; ++j)
            for (int i = 0; i < condition_size; ++i)
                mixin_weights.data()[i * r + accumulated_row(j)] = *mixin++;
        const int p = padded_rows;
        for (int j = 0; j < c; ++j)
            for (int i = 0; i < c; ++i)
                out_weights.data()[i * p + j] = *layer1x1++;
        for (int j = 0; j < c; ++j)
            biases.data()[r + j] = *layer1x1++;
    }

    void set_film_weights(const float* before_activation, const float* after_activation) override
    {
        set_film(0, films[0], before_activation);
        set_film(2, films[1], after_activation);
    }

    void SetMaxBufferSize(int max_buffer_size) override { resize(max_buffer_size); }

    void process(const ConstMatrixView& x, const ConstMatrixView& condition, int num_frames, float* head_sum) override
    {
        const Eigen::Index start = write_history(x, num_frames);
        for (int k = 0; k < kernel_size; ++k)
            taps[k] =
                history.data() + (start - static_cast<Eigen::Index>(dilation) * (kernel_size - 1 - k)) * padded_rows;
        float* zp = z.data();
        kernels.convolve(weights, taps.data(), condition.data(), condition.outerStride(), zp, num_frames);
        if (!applies_activation)
            apply_activation(zp, num_frames);
        kernels.mix(weights, history.data() + start * padded_rows, zp, output.data(), head_sum, num_frames);
        write_pos = start + num_frames;
    }

private:
    bool has_films() const { return films[0].active || films[1].active; }

    // The column of map m for condition row `input` (condition_size: the bias column).
    float* film_column(int map, int input)
    {
        return film_weights.data() + (static_cast<std::size_t>(map) * (condition_size + 1) + input) * padded_rows;
    }

    // Every map the identity on the real rows; the padding rows stay zero, and so does z there.
    void set_identity_films()
    {
        for (int map : {0, 2})
            std::fill(film_column(map, condition_size), film_column(map, condition_size) + channels, 1.0f);
    }

    // flat: the FiLM's 1x1 in file order, per output (scale rows, then shift rows) per
    // condition row, then the biases; into maps `scale_map` and the one after it.
    void set_film(int scale_map, FusedFiLM film, const float* flat)
    {
        if (!film.active)
            return;
        const int outputs = (film.shift ? 2 : 1) * channels;
        const float* bias = flat + static_cast<std::size_t>(outputs) * condition_size;
        for (int j = 0; j < outputs; ++j) {
            const int map = scale_map + (j < channels ? 0 : 1);
            const int row = j < channels ? j : j - channels;
            for (int i = 0; i < condition_size; ++i)
                film_column(map, i)[row] = flat[static_cast<std::size_t>(j) * condition_size + i];
            film_column(map, condition_size)[row] = bias[j];
        }
    }

    // A gate's second half (the sigmoid rows) starts on a whole vector.
    int accumulated_row(int output) const { return output < channels ? output : padded_rows + output - channels; }

    void apply_activation(float* zp, int num_frames) const
    {
        if (activation->depends_on_row()) {
            // One run over the padded block would move per-channel parameters (PReLU slopes) on by
            // the padding every frame: apply it frame by frame to the real rows only.
            for (int frame = 0; frame < num_frames; ++frame)
                activation->apply(zp + static_cast<Eigen::Index>(frame) * padded_rows, static_cast<long>(channels));
        } else {
            activation->apply(zp, static_cast<long>(padded_rows) * num_frames);
        }
    }

    const fused_kernels::Kernels kernels;
    const bool applies_activation;
    const bool gated;
    const FusedFiLM films[2];  // before, after the activation
    const int accumulated_rows;
    KernelStorage conv_weights;
    KernelStorage mixin_weights;
    KernelStorage out_weights;
    KernelStorage biases;  // convolution, then 1x1 mixer
    KernelStorage film_weights;
    fused_kernels::LayerWeights weights {};
    std::vector<const float*> taps;
};

// Rows rounded up to whole vector registers of the narrowest kernel that fits.
int padded_row_count(int channels)
{
    if (channels <= 4)
        return 4;
    if (channels <= 8)
        return 8;
    return (channels + 7) / 8 * 8;
}

}  // namespace

std::unique_ptr<FusedLayer> FusedLayer::create(int channels, int condition_size, int kernel_size, int dilation,
                                               activations::Activation::Ptr activation,
                                               const activations::Activation* gate_secondary,
                                               FusedFiLM before_activation, FusedFiLM after_activation)
{
    if (channels > 32)
        return nullptr;
    const int padded_rows = padded_row_count(channels);
    // The exact tanh goes through the kernels' rational approximation in registers, and so does
    // the gate everyone trains, tanh times sigmoid; other gates take the separate blocks.
    const bool inline_tanh = dynamic_cast<const activations::ActivationTanh*>(activation.get()) != nullptr;
    const bool gated = gate_secondary != nullptr;
    if (gated && (!inline_tanh || dynamic_cast<const activations::ActivationSigmoid*>(gate_secondary) == nullptr))
        return nullptr;
    // FiLM maps are applied in registers around the activation: only around a tanh there.
    const bool film = before_activation.active || after_activation.active;
    if (film && (gated || !inline_tanh))
        return nullptr;
    using fused_kernels::InlineActivation;
    const auto inline_activation = gated         ? InlineActivation::kTanhSigmoidGate
                                   : film        ? InlineActivation::kTanhFiLM
                                   : inline_tanh ? InlineActivation::kTanh
                                                 : InlineActivation::kSeparate;
    const fused_kernels::Kernels kernels = wide_kernels::in_use()
                                               ? fused_kernels::avx512_kernels(padded_rows, inline_activation)
                                               : fused_kernels::avx2_kernels(padded_rows, inline_activation);
    if (kernels.convolve == nullptr)
        return nullptr;
    return std::make_unique<FusedLayerWithKernels>(channels, padded_rows, condition_size, kernel_size, dilation,
                                                   std::move(activation), kernels, inline_tanh, gated,
                                                   before_activation, after_activation);
}

fused_kernels::Kernels fused_kernels::avx2_kernels(int padded_rows, InlineActivation activation)
{
    using wide_kernels::Avx2;
    // A gate over more rows would not keep its accumulators in the 16 registers.
    if (activation == InlineActivation::kTanhSigmoidGate && padded_rows > 16)
        return {};
    switch (padded_rows) {
    case 4:
        return detail::make_kernels_with_gate<Avx2, FloatX4, 4, 8, 6>(activation);
    case 8:
        return detail::make_kernels_with_gate<Avx2, FloatX8, 8, 8, 6>(activation);
    case 16:
        return detail::make_kernels_with_gate<Avx2, FloatX8, 16, 6, 3>(activation);
    case 24:
        return detail::make_kernels<Avx2, FloatX8, 24, 4>(activation);
    case 32:
        return detail::make_kernels<Avx2, FloatX8, 32, 3>(activation);
    default:
        return {};
    }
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
      snapshot(Eigen::VectorXf::Zero(padded_rows_))
{ }

void FusedLayer::resize(int max_buffer_size)
{
    history = Eigen::MatrixXf::Zero(padded_rows, 2 * lookback + 4 * static_cast<Eigen::Index>(max_buffer_size));
    write_pos = lookback;
    z = Eigen::MatrixXf::Zero(padded_rows, max_buffer_size);
    output = Eigen::MatrixXf::Zero(padded_rows, max_buffer_size);
}

Eigen::Index FusedLayer::write_history(const ConstMatrixView& x, int num_frames)
{
    if (write_pos + num_frames > history.cols()) {
        // write_pos > 2 lookback here, so the moved columns never overlap.
        history.leftCols(lookback) = history.middleCols(write_pos - lookback, lookback);
        write_pos = lookback;
    }
    const float* src = x.data();
    float* dst = history.data() + write_pos * padded_rows;
    // A source with padded columns (the previous layer's output) goes in one
    // copy; its padding rows come along but no kernel reads them as inputs.
    if (x.outerStride() == padded_rows) {
        std::memcpy(dst, src, sizeof(float) * static_cast<std::size_t>(padded_rows) * num_frames);
        return write_pos;
    }
    const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(channels);
    for (int t = 0; t < num_frames; ++t)
        std::memcpy(dst + t * padded_rows, src + t * x.outerStride(), bytes);
    return write_pos;
}

void FusedLayer::store_prewarm_snapshot()
{
    snapshot = history.col(write_pos - 1);
    snapshot_valid = true;
}

void FusedLayer::apply_prewarm_snapshot()
{
    history.colwise() = snapshot;
    write_pos = lookback;
}

}  // namespace nam::wavenet
