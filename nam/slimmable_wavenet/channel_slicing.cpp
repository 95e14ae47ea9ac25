/*
 * Derives the parameters and weights of a narrower WaveNet from a full one, keeping a given number
 * of leading channels in each layer array. slice_params copies the full parameters and narrows the
 * channel counts, bottlenecks, neighbouring sizes and per-channel slopes. slice_weights then walks
 * the full flat weight list in its block order. It uses the full parameters for each block's shape
 * and the sliced ones, which it expects to come from slice_params, for how many leading rows and
 * columns to keep.
 */
#include "nam/slimmable_wavenet/channel_slicing.h"

#include <algorithm>

namespace nam::slimmable_wavenet {

namespace {

using wavenet::FiLMParams;
using wavenet::GatingMode;
using wavenet::LayerArrayParams;

// Walks the full weight list block by block, keeping the entries of leading rows and columns.
class WeightSlicer {
public:
    // weights is held by reference and must outlive the slicer.
    explicit WeightSlicer(const std::vector<float>& weights_)
        : weights(weights_)
    { }

    // A block of rows x columns x taps weights (per row, per column, per tap), then `rows` biases.
    void block(int rows, int columns, int taps, bool bias, int kept_rows, int kept_columns)
    {
        // For example, with 4 rows, 3 columns and 2 taps, keeping 2 rows and 2 columns, 8 of the
        // 24 weights survive, and with bias, 2 of the 4 biases.
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                for (int tap = 0; tap < taps; ++tap) {
                    // at() throws std::out_of_range if the list is shorter than the shapes imply.
                    const float value = weights.at(position++);
                    if (row < kept_rows && column < kept_columns)
                        sliced.push_back(value);
                }
        if (!bias)
            return;
        for (int row = 0; row < rows; ++row) {
            const float value = weights.at(position++);
            if (row < kept_rows)
                sliced.push_back(value);
        }
    }

    void film(const FiLMParams& film, int condition_size, int rows, int kept_rows)
    {
        if (!film.active)
            return;
        // With shift on, the block holds twice the rows and keeps twice as many leading rows; the
        // condition columns are kept whole.
        const int stack = film.shift ? 2 : 1;
        block(rows * stack, condition_size, 1, true, kept_rows * stack, condition_size);
    }

    void copy_one() { sliced.push_back(weights.at(position++)); }
    std::vector<float> take() { return std::move(sliced); }

private:
    const std::vector<float>& weights;
    std::size_t position = 0;
    std::vector<float> sliced;
};

}  // namespace

std::vector<LayerArrayParams> slice_params(const std::vector<LayerArrayParams>& full, const std::vector<int>& channels)
{
    std::vector<LayerArrayParams> sliced = full;
    for (std::size_t p = 0; p < full.size(); ++p) {
        LayerArrayParams& array = sliced[p];
        const int wide = full[p].channels;
        const int narrow = channels[p];
        array.channels = narrow;
        // The bottleneck scales with the channel ratio, rounded down but at least 1: bottleneck
        // 10, wide 16 and narrow 5 give 50 / 16 = 3. Without layer1x1 it equals the channels.
        array.bottleneck = full[p].layer1x1.active
                               ? std::max(1, static_cast<int>(static_cast<long>(full[p].bottleneck) * narrow / wide))
                               : narrow;
        // Neighbouring arrays must agree: an array's input follows the previous array's narrowed
        // channels, and its head size follows the next array's.
        if (p > 0)
            array.input_size = channels[p - 1];
        if (p + 1 < full.size())
            array.head_size = channels[p + 1];
        // Per-channel PReLU slopes belong to the activated (bottleneck) rows: keep the leading ones.
        for (auto* configs : {&array.activation_configs, &array.secondary_activation_configs})
            for (activations::ActivationConfig& config : *configs)
                if (config.negative_slopes &&
                    config.negative_slopes->size() == static_cast<std::size_t>(full[p].bottleneck))
                    config.negative_slopes->resize(static_cast<std::size_t>(array.bottleneck));
    }
    return sliced;
}

std::vector<float> slice_weights(const std::vector<LayerArrayParams>& full, const std::vector<LayerArrayParams>& sliced,
                                 const std::vector<float>& weights)
{
    WeightSlicer slicer(weights);
    for (std::size_t p = 0; p < full.size(); ++p) {
        const LayerArrayParams& a = full[p];
        const LayerArrayParams& s = sliced[p];
        const int cond = a.condition_size;
        const int head_rows = a.head1x1.out_channels;
        // The order of the blocks below follows the full list's layout; a block read out of order
        // would misalign every later read.
        slicer.block(a.channels, a.input_size, 1, false, s.channels, s.input_size);  // rechannel
        for (int l = 0; l < a.num_layers(); ++l) {
            // Gated modes double the rows of the dilated convolution and of the input mixin.
            const int g = a.gating_modes[l] == GatingMode::none ? 1 : 2;
            slicer.block(g * a.bottleneck, a.channels, a.kernel_sizes[l], true, g * s.bottleneck, s.channels);
            // Condition columns are never narrowed.
            slicer.block(g * a.bottleneck, cond, 1, false, g * s.bottleneck, cond);  // input mixin
            if (a.layer1x1.active)
                slicer.block(a.channels, a.bottleneck, 1, true, s.channels, s.bottleneck);
            if (a.head1x1.active)
                slicer.block(head_rows, a.bottleneck, 1, true, head_rows, s.bottleneck);
            slicer.film(a.conv_pre_film, cond, a.channels, s.channels);
            slicer.film(a.conv_post_film, cond, g * a.bottleneck, g * s.bottleneck);
            slicer.film(a.input_mixin_pre_film, cond, cond, cond);
            slicer.film(a.input_mixin_post_film, cond, g * a.bottleneck, g * s.bottleneck);
            slicer.film(a.activation_pre_film, cond, g * a.bottleneck, g * s.bottleneck);
            slicer.film(a.activation_post_film, cond, a.bottleneck, s.bottleneck);
            slicer.film(a.layer1x1_post_film, cond, a.channels, s.channels);
            slicer.film(a.head1x1_post_film, cond, head_rows, head_rows);
        }
        // The final head reads the head 1x1 outputs when that layer is active, and the bottleneck
        // rows otherwise.
        const int head_inputs = a.head1x1.active ? head_rows : a.bottleneck;
        const int kept_head_inputs = a.head1x1.active ? head_rows : s.bottleneck;
        slicer.block(a.head_size, head_inputs, a.head_kernel_size, a.head_bias, s.head_size, kept_head_inputs);
    }
    slicer.copy_one();  // head_scale
    return slicer.take();
}

}  // namespace nam::slimmable_wavenet
