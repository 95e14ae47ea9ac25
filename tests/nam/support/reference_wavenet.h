/*
 * Computes WaveNet output as a plain double-precision pass over whole signals, which tests compare
 * with the engine. ReferenceWaveNet reads the flat weight vector through a ReferenceWeightReader
 * in a fixed order: each layer array's input rechannel, then per layer its dilated conv, condition
 * mixin, optional 1x1 convs and active FiLMs, then the array's head rechannel, then the optional
 * post-head convs and finally the head scale. run() passes the signal through each array in turn
 * while a head signal is summed layer by layer, and each array's head output seeds the next
 * array's head sum. A nested condition model, when present, replaces the raw input as the
 * condition signal.
 */
#pragma once
// A deliberately naive WaveNet: plain loops over whole signals in double
// precision, written straight from the layer formulas. Tests compare the engine
// against it. Header-only.
#include <algorithm>
#include <cmath>
#include <memory>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/nam/support/wavenet_model_builder.h"

namespace vantrel::test {

// rows x frames, one vector per channel.
using Signal = std::vector<std::vector<double>>;

inline Signal zero_signal(int rows, std::size_t frames)
{
    return Signal(static_cast<std::size_t>(rows), std::vector<double>(frames, 0.0));
}

// Hands out weights one at a time in read order and counts them, so the caller can check that
// every weight was used. It stores a reference to the vector, so the vector must outlive the
// reader.
class ReferenceWeightReader {
public:
    explicit ReferenceWeightReader(const std::vector<float>& w)
        : weights(w)
    { }
    double next()
    {
        // Reading past the end throws instead of returning a value, so a layout that needs more
        // weights than supplied fails loudly.
        if (position >= weights.size())
            throw std::runtime_error("reference: weights exhausted");
        return weights[position++];
    }
    std::size_t consumed() const { return position; }

private:
    const std::vector<float>& weights;
    std::size_t position = 0;
};

// row: the channel the value belongs to (PReLU has one slope per channel).
inline double reference_activation(const std::string& name, double x, int row = 0)
{
    const auto colon = name.find(':');
    // The type is the text before the first colon; with no colon substr takes the whole name, so
    // "Tanh" and "Tanh:..." reach the same branch.
    const std::string type = name.substr(0, colon);
    const std::vector<double> parameters = detail::activation_parameters(name);
    if (type == "Tanh")
        return std::tanh(x);
    if (type == "Sigmoid")
        return 1.0 / (1.0 + std::exp(-x));
    if (type == "SiLU")
        return x / (1.0 + std::exp(-x));
    if (type == "ReLU")
        return x > 0 ? x : 0.0;
    if (type == "Softsign")
        return x / (std::abs(x) + 1.0);
    if (type == "Hardtanh")
        return x < -1 ? -1 : (x > 1 ? 1 : x);
    if (type == "Hardswish")
        return x * std::min(std::max(x + 3.0, 0.0), 6.0) / 6.0;
    if (type == "LeakyReLU") {
        // Without a parameter the slope defaults to 0.01; with "LeakyReLU:0.2", -1 maps to -0.2.
        const double slope = parameters.empty() ? 0.01 : parameters[0];
        return x > 0 ? x : x * slope;
    }
    if (type == "PReLU") {
        // Slopes cycle by row: with "PReLU:0.1,0.2" rows 0, 2 and 4 use 0.1 and rows 1 and 3 use
        // 0.2.
        const double slope = parameters.empty() ? 0.01 : parameters[static_cast<std::size_t>(row) % parameters.size()];
        return x > 0 ? x : x * slope;
    }
    if (type == "LeakyHardtanh") {
        // Needs four values (min, max, min slope, max slope), and at() throws if fewer are given.
        // Outside [min, max] the line continues from the nearest bound with that side's slope, so
        // "LeakyHardtanh:-1,1,0.1,0.1" maps 3 to 1.2.
        const double low = parameters.at(0), high = parameters.at(1);
        if (x < low)
            return (x - low) * parameters.at(2) + low;
        if (x > high)
            return (x - high) * parameters.at(3) + high;
        return x;
    }
    if (type == "Fasttanh") {
        // The engine's rational approximation, evaluated in double.
        const double a = std::abs(x), s = x * x;
        const double p = 2.45550752 * a + 2.45550752;
        const double q = 0.821226656 * a + 0.893229842;
        const double u = std::abs(x * 0.814642727 * a + x);
        return x * (q * s + p) / ((s + 2.44506645) * u + 2.44506645);
    }
    // Any other type name throws, so a test that uses an activation the reference lacks fails
    // instead of passing values through.
    throw std::runtime_error("reference: no activation " + name);
}

// The row index passed on is relative to first_row, so per-channel PReLU slopes start again at the
// block's first row.
inline void apply_activation(const std::string& name, Signal& s, int first_row, int rows)
{
    for (int r = first_row; r < first_row + rows; ++r)
        for (double& v : s[r])
            v = reference_activation(name, v, r - first_row);
}

// Dilated causal convolution (a 1x1 is kernel 1); grouped weights kept dense.
struct ReferenceConv {
    int in = 0, out = 0, kernel = 1, dilation = 1, groups = 1;
    bool bias = false;
    std::vector<std::vector<double>> taps;  // taps[k][o * in + i]
    // One bias per output row; it stays zero when bias is false, so run() can always add it.
    std::vector<double> offsets;

    ReferenceConv() = default;
    ReferenceConv(int in_, int out_, int kernel_, int dilation_, int groups_, bool bias_, ReferenceWeightReader& reader)
        : in(in_),
          out(out_),
          kernel(kernel_),
          dilation(dilation_),
          groups(groups_),
          bias(bias_),
          taps(kernel_, std::vector<double>(static_cast<std::size_t>(in_) * out_, 0.0)),
          offsets(out_, 0.0)
    {
        // Weights are read per group, per output row, per input, per tap, and entries that link
        // different groups stay zero so run() can treat the conv as dense. Example: in 4, out 2,
        // groups 2 reads row 0 from inputs 0 and 1, then row 1 from inputs 2 and 3.
        const int in_g = in / groups, out_g = out / groups;
        for (int g = 0; g < groups; ++g)
            for (int j = 0; j < out_g; ++j)
                for (int i = 0; i < in_g; ++i)
                    for (int k = 0; k < kernel; ++k)
                        taps[k][(g * out_g + j) * in + g * in_g + i] = reader.next();
        // The biases follow all of this conv's taps.
        if (bias)
            for (double& b : offsets)
                b = reader.next();
    }

    Signal run(const Signal& x) const
    {
        const std::size_t frames = x[0].size();
        Signal y = zero_signal(out, frames);
        for (std::size_t t = 0; t < frames; ++t)
            for (int o = 0; o < out; ++o) {
                double sum = offsets[o];
                for (int k = 0; k < kernel; ++k) {
                    // Tap k reaches back dilation * (kernel - 1 - k) frames, so the last tap sees
                    // the current frame; kernel 3 with dilation 2 uses lags 4, 2 and 0.
                    const long lag = static_cast<long>(dilation) * (kernel - 1 - k);
                    // Frames before the start of the signal count as zero, so they are skipped
                    // rather than read.
                    if (static_cast<long>(t) < lag)
                        continue;
                    for (int i = 0; i < in; ++i)
                        sum += taps[k][o * in + i] * x[i][t - lag];
                }
                y[o][t] = sum;
            }
        return y;
    }
};

// A biased 1x1 conv of the condition gives, for each frame, a scale for each modulated row and,
// when shift is set, a second block of rows holding offsets.
struct ReferenceFilm {
    bool shift = false;
    int rows = 0;
    ReferenceConv conv;

    ReferenceFilm() = default;
    ReferenceFilm(const FilmSpec& net, int condition_rows, int input_rows, ReferenceWeightReader& reader)
        : shift(net.shift),
          rows(input_rows),
          conv(condition_rows, input_rows * (net.shift ? 2 : 1), 1, 1, net.groups, true, reader)
    { }

    // Applies to rows [first, first + rows) of s.
    void apply(Signal& s, const Signal& condition, int first = 0) const
    {
        // Rows [0, rows) of p scale and rows [rows, 2*rows) shift: a value of 2 with scale 0.5 and
        // shift 1 becomes 2.
        const Signal p = conv.run(condition);
        for (int r = 0; r < rows; ++r)
            for (std::size_t t = 0; t < s[first + r].size(); ++t)
                s[first + r][t] = s[first + r][t] * p[r][t] + (shift ? p[rows + r][t] : 0.0);
    }
};

class ReferenceWaveNet {
public:
    ReferenceWaveNet(const WaveNetSpec& net_, const std::vector<float>& weights)
        : net(net_)
    {
        // The condition model is built from its own weight vector and takes nothing from this
        // model's reader.
        if (net.condition)
            condition = std::make_unique<ReferenceWaveNet>(*net.condition->model, net.condition->weights);
        ReferenceWeightReader reader(weights);
        // This reading order must match weight_count; each array is read completely before the
        // next one starts.
        for (const auto& a : net.arrays)
            arrays.push_back(build_array(a, reader));
        if (net.head) {
            const auto& h = *net.head;
            const int count = static_cast<int>(h.kernel_sizes.size());
            for (int i = 0; i < count; ++i) {
                // The first post-head conv takes the last array's head_size rows; the middle ones
                // take and give h.channels, and the last gives out_channels.
                const int in = i == 0 ? net.arrays.back().head_size : h.channels;
                const int out = i == count - 1 ? h.out_channels : h.channels;
                head_convs.emplace_back(in, out, h.kernel_sizes[i], 1, 1, true, reader);
            }
        }
        // The head scale is the single last weight; leftovers after it throw, so a spec and weight
        // vector that do not match cannot pass.
        head_scale = reader.next();
        if (reader.consumed() != weights.size())
            throw std::runtime_error("reference: weights left over");
    }

    // input: in_channels x frames; returns output channels x frames.
    Signal run(const Signal& input) const
    {
        // Without a condition model the raw input also serves as the condition signal for every
        // mixin and FiLM.
        const Signal cond = condition ? condition->run(input) : input;
        Signal x = input;
        Signal head;
        for (std::size_t i = 0; i < arrays.size(); ++i) {
            const std::size_t frames = input[0].size();
            // The first array's head sum starts at zero; each later array adds its layers onto the
            // previous array's head output.
            Signal head_inputs = i == 0 ? zero_signal(net.arrays[i].head_input_rows(), frames) : head;
            x = run_array(net.arrays[i], arrays[i], x, cond, head_inputs);
            // The causal head rechannel over the summed head inputs gives the rows that go to the
            // next array or to the output.
            head = arrays[i].head_rechannel.run(head_inputs);
        }
        // head_scale multiplies only the last array's head output.
        for (auto& row : head)
            for (double& v : row)
                v *= head_scale;
        if (!net.head)
            return head;
        // The activation runs before the first post-head conv and between convs, never after the
        // last one.
        apply_activation(net.head->activation, head, 0, static_cast<int>(head.size()));
        for (std::size_t i = 0; i < head_convs.size(); ++i) {
            head = head_convs[i].run(head);
            if (i + 1 < head_convs.size())
                apply_activation(net.head->activation, head, 0, static_cast<int>(head.size()));
        }
        return head;
    }

private:
    // Inactive 1x1 convs and FiLMs stay default-constructed; run_array checks the spec's flags
    // before it uses them.
    struct Layer {
        ReferenceConv conv, mixin, layer1x1, head1x1;
        ReferenceFilm films[kFilmPositionCount];
    };
    struct Array {
        ReferenceConv rechannel, head_rechannel;
        std::vector<Layer> layers;
    };

    static Array build_array(const LayerArraySpec& a, ReferenceWeightReader& reader)
    {
        Array out;
        // b is the bottleneck width; gated layers produce 2*b rows, and the upper half feeds the
        // gate.
        const int b = a.bottleneck_or_channels();
        out.rechannel = ReferenceConv(a.input_size, a.channels, 1, 1, 1, false, reader);
        for (int l = 0; l < a.layer_count(); ++l) {
            const int g = a.is_gated(l) ? 2 : 1;
            Layer layer;
            layer.conv =
                ReferenceConv(a.channels, g * b, a.kernel_sizes[l], a.dilations[l], a.groups_input, true, reader);
            layer.mixin = ReferenceConv(a.condition_size, g * b, 1, 1, a.groups_input_mixin, false, reader);
            if (a.layer1x1_active)
                layer.layer1x1 = ReferenceConv(b, a.channels, 1, 1, a.layer1x1_groups, true, reader);
            if (a.head1x1_active)
                layer.head1x1 = ReferenceConv(b, a.head1x1_out_channels, 1, 1, a.head1x1_groups, true, reader);
            // Rows each FiLM modulates, in FilmPosition order: channels (conv input), g*b (conv
            // output), condition_size (mixin input), g*b (mixin output), g*b (before activation),
            // b (after activation), channels (layer1x1 output) and head1x1_out_channels.
            const int film_rows[kFilmPositionCount] = {a.channels, g * b, a.condition_size, g * b,
                                                       g * b,      b,     a.channels,       a.head1x1_out_channels};
            for (int f = 0; f < kFilmPositionCount; ++f)
                if (a.films[f].active)
                    layer.films[f] = ReferenceFilm(a.films[f], a.condition_size, film_rows[f], reader);
            out.layers.push_back(std::move(layer));
        }
        // The head rechannel is read after every layer of the array and is never grouped.
        out.head_rechannel = ReferenceConv(a.head_input_rows(), a.head_size, a.head_kernel_size, a.head_dilation, 1,
                                           a.head_bias, reader);
        return out;
    }

    // Runs one layer array; adds each layer's head contribution to head_inputs
    // and returns the last layer's output.
    static Signal run_array(const LayerArraySpec& a, const Array& array, const Signal& input, const Signal& cond,
                            Signal& head_inputs)
    {
        const int b = a.bottleneck_or_channels();
        Signal x = array.rechannel.run(input);
        for (int l = 0; l < a.layer_count(); ++l) {
            const Layer& layer = array.layers[l];
            // Applies a position's FiLM only when the spec marks it active, modulating rows from
            // first onward.
            const auto film = [&](int position, Signal& s, int first = 0) {
                if (a.films[position].active)
                    layer.films[position].apply(s, cond, first);
            };
            // conv_in is a copy, so the conv-pre FiLM leaves x unchanged for the residual sum
            // below.
            Signal conv_in = x;
            film(kConvPreFilm, conv_in);
            Signal z = layer.conv.run(conv_in);
            film(kConvPostFilm, z);
            // mix_in is a copy, so FiLMs never change cond, which every layer and array reuses.
            Signal mix_in = cond;
            film(kInputMixinPreFilm, mix_in);
            Signal mix = layer.mixin.run(mix_in);
            film(kInputMixinPostFilm, mix);
            // z and mix both have g*b rows; their sum is the value before activation.
            for (std::size_t r = 0; r < z.size(); ++r)
                for (std::size_t t = 0; t < z[r].size(); ++t)
                    z[r][t] += mix[r][t];
            film(kActivationPreFilm, z);
            const std::string& mode = a.gating_modes[l];
            const std::string& primary = a.activations[l];
            const std::string& secondary = a.secondary_activations[l];
            // Ungated layers have exactly b rows, and all of them get the primary activation.
            if (mode == "none") {
                apply_activation(primary, z, 0, b);
            } else {
                for (int r = 0; r < b; ++r)
                    for (std::size_t t = 0; t < z[r].size(); ++t) {
                        const double raw = z[r][t];
                        const double act = reference_activation(primary, raw, r);
                        const double gate = reference_activation(secondary, z[b + r][t], r);
                        // "gated" multiplies act by the gate; any other gated mode blends act and
                        // raw by the gate. With raw 0.5 under Tanh and a gate row of 0 under
                        // Sigmoid (gate 0.5): gated gives about 0.231, and blended gives 0.5*0.462
                        // + 0.5*0.5, about 0.481.
                        z[r][t] = mode == "gated" ? act * gate : gate * act + (1.0 - gate) * raw;
                    }
            }
            z.resize(b);  // only the activated rows go on
            film(kActivationPostFilm, z);
            // Without an active layer1x1 the residual passes x through unchanged.
            Signal next = x;
            if (a.layer1x1_active) {
                Signal mixed = layer.layer1x1.run(z);
                film(kLayer1x1PostFilm, mixed);
                for (std::size_t r = 0; r < next.size(); ++r)
                    for (std::size_t t = 0; t < next[r].size(); ++t)
                        next[r][t] += mixed[r][t];
            }
            // The head contribution is the activated rows themselves unless head1x1 is active.
            Signal contribution = z;
            if (a.head1x1_active) {
                contribution = layer.head1x1.run(z);
                film(kHead1x1PostFilm, contribution);
            }
            // The bounds come from head_inputs, so the contribution must have at least as many
            // rows and frames.
            for (std::size_t r = 0; r < head_inputs.size(); ++r)
                for (std::size_t t = 0; t < head_inputs[r].size(); ++t)
                    head_inputs[r][t] += contribution[r][t];
            x = std::move(next);
        }
        return x;
    }

    WaveNetSpec net;
    std::unique_ptr<ReferenceWaveNet> condition;
    std::vector<Array> arrays;
    std::vector<ReferenceConv> head_convs;
    double head_scale = 1.0;
};

}  // namespace vantrel::test
