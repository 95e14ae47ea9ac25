/*
 * Builds one WaveNet layer from array parameters and runs it on a block of frames, either as a
 * FusedLayer or through the separate convolution, mixin, activation, 1x1 and FiLM blocks. The
 * constructor validates the 1x1 and FiLM settings and sizes every block. It creates a fused layer
 * only when is_fusable accepts the shape, and fused may still stay null. set_weights_ reads the
 * blocks in a fixed order that must match the weight stream. SetMaxBufferSize then allocates
 * buffers for whichever path is active. process runs the layer and adds its head contribution to
 * the shared head sum, either inside the fused kernel or afterwards through add_columns.
 */
#include "nam/wavenet/layer.h"

#include <stdexcept>
#include <string>

#include "nam/kernels/conv_kernels_avx512.h"
#include "nam/kernels/wide_kernels.h"

namespace nam::wavenet {
namespace {

// Returns null for an inactive FiLM, so callers test films[position] before each use. rows is the
// row count of the tensor this FiLM modulates.
std::unique_ptr<FiLM> make_film(const FiLMParams& params, int condition_size, int rows)
{
    if (!params.active)
        return nullptr;
    return std::make_unique<FiLM>(condition_size, rows, params.shift, params.groups);
}

// Only the active flag and the shift setting reach the fused kernel; groups cannot matter, because
// is_fusable requires groups == 1 for both activation FiLMs.
FusedFiLM fused_film(const FiLMParams& film)
{
    return {film.active, film.shift};
}

// No blending, groups, head 1x1 or FiLM away from the activation: the shapes the
// fused kernel covers (it may still decline a gate or FiLM it has no kernel for).
bool is_fusable(const LayerArrayParams& p, int index)
{
    // Any active FiLM outside the pre- and post-activation pair rules out fusing, since those are
    // the only two FiLM points passed to FusedLayer::create.
    const FiLMParams* away_from_activation[] = {&p.conv_pre_film,         &p.conv_post_film,
                                                &p.input_mixin_pre_film,  &p.input_mixin_post_film,
                                                &p.layer1x1_post_film,    &p.head1x1_post_film};
    for (const FiLMParams* film : away_from_activation)
        if (film->active)
            return false;
    if (p.activation_pre_film.groups != 1 || p.activation_post_film.groups != 1)
        return false;
    // layer1x1 must be active with bottleneck == channels, so the fused mix can add its output
    // straight to the residual. head1x1 must be inactive, so the head contribution is the
    // activated rows themselves.
    return p.gating_modes[index] != GatingMode::blended && p.groups_input == 1 && p.groups_input_mixin == 1 &&
           p.layer1x1.active && p.layer1x1.groups == 1 && !p.head1x1.active && p.bottleneck == p.channels;
}

// sum += part, column by column: either may have padded columns, which keeps
// Eigen off its slow strided path.
void add_columns(ColumnsView sum, const ConstMatrixView& part, bool wide)
{
    // wide selects the AVX-512 routine, which receives both outer strides so that padded columns
    // are skipped. Otherwise the scalar loop below walks each column at its own stride.
    if (wide) {
        conv_kernels::add_columns_avx512(sum.data(), sum.outerStride(), part.data(), part.outerStride(),
                                         static_cast<int>(sum.rows()), static_cast<int>(sum.cols()));
        return;
    }
    const Eigen::Index rows = sum.rows();
    for (Eigen::Index t = 0; t < sum.cols(); ++t) {
        float* s = sum.data() + t * sum.outerStride();
        const float* p = part.data() + t * part.outerStride();
        for (Eigen::Index r = 0; r < rows; ++r)
            s[r] += p[r];
    }
}

// Turns a missing activation into std::invalid_argument at construction instead of leaving a null
// pointer for process to dereference.
activations::Activation::Ptr require_activation(const activations::ActivationConfig& config)
{
    auto activation = activations::get_activation(config);
    if (!activation)
        throw std::invalid_argument("WaveNet layer: unsupported activation");
    return activation;
}

}  // namespace

// input_mixin produces 2 x bottleneck rows for gated or blended layers, matching conv's rows so
// the two can be summed into z. wide_head_sums is set only when the wide kernels are in use and
// the head contribution has at least kWideMinimumRows rows. That row count is head1x1's
// out_channels if head1x1 is active, otherwise the bottleneck.
Layer::Layer(const LayerArrayParams& p, int index)
    : channels(p.channels),
      bottleneck(p.bottleneck),
      gating_mode(p.gating_modes[index]),
      input_mixin(p.condition_size, (gating_mode == GatingMode::none ? 1 : 2) * p.bottleneck, false,
                  p.groups_input_mixin),
      activation(require_activation(p.activation_configs[index])),
      wide_head_sums(wide_kernels::in_use() &&
                     (p.head1x1.active ? p.head1x1.out_channels : p.bottleneck) >= conv_kernels::kWideMinimumRows)
{
    // For example, a bottleneck of 8 in a gated layer gives 16 rows; gating_mode none gives 8.
    const int gated_rows = (gating_mode == GatingMode::none ? 1 : 2) * bottleneck;
    if (!p.layer1x1.active && bottleneck != channels)
        throw std::invalid_argument("When layer1x1.active is false, bottleneck (" + std::to_string(bottleneck) +
                                    ") must equal channels (" + std::to_string(channels) + ")");
    if (!p.layer1x1.active && p.layer1x1_post_film.active)
        throw std::invalid_argument("layer1x1_post_film cannot be active when layer1x1 is not active");
    if (!p.head1x1.active && p.head1x1_post_film.active)
        throw std::invalid_argument("Do not use post-head 1x1 FiLM if there is no head 1x1");

    // Per-channel slopes must fit the rows the activations see: the bottleneck rows.
    const std::string where = "WaveNet layer " + std::to_string(index);
    activations::check_channel_count(p.activation_configs[index], bottleneck, where);
    if (gating_mode != GatingMode::none)
        activations::check_channel_count(p.secondary_activation_configs[index], bottleneck, where);

    // conv maps channels to gated_rows, with bias, using this layer's kernel size, dilation and
    // input groups.
    conv.set_size_(channels, gated_rows, p.kernel_sizes[index], true, p.dilations[index], p.groups_input);
    if (p.layer1x1.active)
        layer1x1.emplace(bottleneck, channels, true, p.layer1x1.groups);
    if (p.head1x1.active)
        head1x1.emplace(bottleneck, p.head1x1.out_channels, true, p.head1x1.groups);
    // The secondary activation is created even for ungated layers, so an unsupported secondary
    // config still throws here.
    const auto secondary = require_activation(p.secondary_activation_configs[index]);
    if (gating_mode == GatingMode::gated)
        gating = std::make_unique<GatingActivation>(activation, secondary, bottleneck);
    else if (gating_mode == GatingMode::blended)
        blending = std::make_unique<BlendingActivation>(activation, secondary, bottleneck);

    // Each FiLM is sized to the tensor at its position: x (channels), the condition itself, the
    // summed conv and mixin rows, the activated bottleneck rows, or a 1x1's output.
    const int cond = p.condition_size;
    films[kConvPre] = make_film(p.conv_pre_film, cond, channels);
    films[kConvPost] = make_film(p.conv_post_film, cond, gated_rows);
    films[kInputMixinPre] = make_film(p.input_mixin_pre_film, cond, cond);
    films[kInputMixinPost] = make_film(p.input_mixin_post_film, cond, gated_rows);
    films[kActivationPre] = make_film(p.activation_pre_film, cond, gated_rows);
    films[kActivationPost] = make_film(p.activation_post_film, cond, bottleneck);
    if (layer1x1)
        films[kLayer1x1Post] = make_film(p.layer1x1_post_film, cond, channels);
    if (head1x1)
        films[kHead1x1Post] = make_film(p.head1x1_post_film, cond, p.head1x1.out_channels);
    // The fused layer receives the secondary activation only for a gated layer; every other layer
    // passes null.
    if (is_fusable(p, index))
        fused = FusedLayer::create(channels, cond, p.kernel_sizes[index], p.dilations[index], activation,
                                   gating_mode == GatingMode::gated ? secondary.get() : nullptr,
                                   fused_film(p.activation_pre_film), fused_film(p.activation_post_film));
}

void Layer::set_weights_(WeightCursor& weights)
{
    // The read order conv, mixin, layer1x1, head1x1, then each active FiLM in FilmPosition order
    // must match the weight stream. Every block is read even when the layer is fused, so the
    // cursor advances past all of them.
    const float* conv_weights = weights.read(conv);
    const float* mixin_weights = weights.read(input_mixin);
    if (layer1x1) {
        const float* layer1x1_weights = weights.read(*layer1x1);
        // A fused layer always has layer1x1, because is_fusable requires it, so its weights are
        // handed over here.
        if (fused)
            fused->set_weights(conv_weights, mixin_weights, layer1x1_weights);
    }
    if (head1x1)
        weights.read(*head1x1);
    // Inactive positions stay null, so the fused layer receives null for an absent activation
    // FiLM.
    std::array<const float*, kFilmCount> film_weights {};
    for (int position = 0; position < kFilmCount; ++position)
        if (films[position])
            film_weights[position] = weights.read(*films[position]);
    if (fused)
        fused->set_film_weights(film_weights[kActivationPre], film_weights[kActivationPost]);
}

void Layer::SetMaxBufferSize(int max_buffer_size)
{
    // A fused layer keeps its own buffers, so z, output and the block buffers are never allocated
    // on that path.
    if (fused) {
        fused->SetMaxBufferSize(max_buffer_size);
        return;
    }
    conv.SetMaxBufferSize(max_buffer_size);
    input_mixin.SetMaxBufferSize(max_buffer_size);
    // z holds all of conv's output rows: 2 x bottleneck for gated or blended layers.
    z = Eigen::MatrixXf::Zero(conv.get_out_channels(), max_buffer_size);
    if (layer1x1)
        layer1x1->SetMaxBufferSize(max_buffer_size);
    output = Eigen::MatrixXf::Zero(channels, max_buffer_size);
    if (head1x1)
        head1x1->SetMaxBufferSize(max_buffer_size);
    for (auto& film : films)
        if (film)
            film->SetMaxBufferSize(max_buffer_size);
}

void Layer::film_in_place(FilmPosition position, MatrixView rows, const ConstMatrixView& condition, int num_frames)
{
    if (films[position])
        films[position]->process_in_place(rows, condition, num_frames);
}

void Layer::process(const ConstMatrixView& x, const ConstMatrixView& condition, int num_frames, ColumnsView head_sum)
{
    // The fused kernel adds to head_sum itself only when head_sum's columns are contiguous (outer
    // stride equals rows). Otherwise it runs without a head pointer, and the contribution is added
    // afterwards column by column.
    if (fused && fused->adds_to_head_sum() && head_sum.outerStride() == head_sum.rows()) {
        fused->process(x, condition, num_frames, head_sum.data());
        return;
    }
    if (fused)
        fused->process(x, condition, num_frames, nullptr);
    else
        process_blocks(x, condition, num_frames);
    add_columns(head_sum, GetHeadContribution(num_frames), wide_head_sums);
}

void Layer::process_blocks(const ConstMatrixView& x, const ConstMatrixView& condition, int num_frames)
{
    const int n = num_frames;
    // The pre-convolution FiLM writes to its own buffer and leaves x untouched, because x is also
    // the residual added at the end.
    if (films[kConvPre]) {
        films[kConvPre]->process_(x, condition, n);
        conv.Process(films[kConvPre]->GetOutput(n), n);
    } else {
        conv.Process(x, n);
    }
    auto conv_out = conv.GetOutput(n);
    film_in_place(kConvPost, conv_out, condition, n);

    // The condition is both the input and the FiLM source for the pre-mixin FiLM.
    if (films[kInputMixinPre]) {
        films[kInputMixinPre]->process_(condition, condition, n);
        input_mixin.process_(films[kInputMixinPre]->GetOutput(n), n);
    } else {
        input_mixin.process_(condition, n);
    }
    auto mixin_out = input_mixin.GetOutput(n);
    film_in_place(kInputMixinPost, mixin_out, condition, n);

    auto all_rows = z.leftCols(n);
    // conv_out and mixin_out both have gated_rows rows, so this sum fills every row of z before
    // the activation.
    all_rows.noalias() = conv_out + mixin_out;
    film_in_place(kActivationPre, all_rows, condition, n);

    // An ungated layer activates all rows; gated and blended layers combine z's two halves. Either
    // way, the activated result is then read from z's top bottleneck rows.
    if (gating_mode == GatingMode::none)
        activation->apply(all_rows);
    else if (gating)
        gating->apply(z, n);
    else
        blending->apply(z, n);
    auto activated = z.topLeftCorner(bottleneck, n);
    film_in_place(kActivationPost, activated, condition, n);

    auto out = output.leftCols(n);
    if (layer1x1) {
        layer1x1->process_(activated, n);
        auto mixed = layer1x1->GetOutput(n);
        film_in_place(kLayer1x1Post, mixed, condition, n);
        // Without layer1x1 the residual output is x itself, and the activation reaches the array
        // only through the head contribution.
        out.noalias() = x.leftCols(n) + mixed;
    } else {
        out = x.leftCols(n);
    }
    if (head1x1) {
        head1x1->process_(activated, n);
        auto head = head1x1->GetOutput(n);
        film_in_place(kHead1x1Post, head, condition, n);
    }
}

ConstMatrixView Layer::GetOutput(int num_frames)
{
    if (fused)
        return fused->GetOutput(num_frames);
    return output.leftCols(num_frames);
}

// Prewarm state is the convolution's input history, or the fused layer's own history when the
// layer is fused.
bool Layer::has_prewarm_snapshot() const
{
    return fused ? fused->has_prewarm_snapshot() : conv.has_prewarm_snapshot();
}

void Layer::store_prewarm_snapshot()
{
    if (fused)
        fused->store_prewarm_snapshot();
    else
        conv.store_prewarm_snapshot();
}

void Layer::apply_prewarm_snapshot()
{
    if (fused)
        fused->apply_prewarm_snapshot();
    else
        conv.apply_prewarm_snapshot();
}

// The head contribution comes from the fused layer's activated rows if fused, else head1x1's
// output, else z's activated bottleneck rows.
ConstMatrixView Layer::GetHeadContribution(int num_frames)
{
    if (fused)
        return fused->GetActivated(num_frames);
    if (head1x1)
        return head1x1->GetOutput(num_frames);
    return z.topLeftCorner(bottleneck, num_frames);
}

}  // namespace nam::wavenet
