/*
 * Builds and runs the WaveNet model. The constructor checks how the parts fit and counts the
 * weights the layout needs before allocating any layer. It then builds the arrays, hands them the
 * weights in order through one WeightCursor, and sums the prewarm length. SetMaxBufferSize() must
 * run before process(), since it sizes every matrix and the condition model's buffers. process()
 * copies the input, fills the condition and chains the layer arrays through their layer and head
 * outputs. It then scales the last head output, passing it through the head when there is one.
 */
#include "nam/wavenet/wavenet.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "nam/loading/config_values.h"

namespace nam::wavenet {
namespace {

// This throws inside the DSP base initialiser, so an empty array list never reaches params.back().
// With a head, the output count is the head's out_channels; otherwise it is the last array's
// head_size.
int output_channel_count(const std::vector<LayerArrayParams>& params, bool with_head,
                         const std::optional<HeadParams>& head)
{
    if (params.empty())
        throw std::runtime_error("WaveNet requires at least one layer array");
    return with_head && head ? head->out_channels : params.back().head_size;
}

// Weights of a (grouped) convolution in 64 bits; the group check is the one building it makes.
int64_t convolution_weights(int in, int out, int kernel_size, int groups, bool bias)
{
    check_groups(in, out, groups);
    // The count is out x in x kernel / groups, plus one bias per output. For example, in 4, out 8,
    // kernel 3, groups 2 with bias gives 8*4*3/2 + 8 = 56.
    return static_cast<int64_t>(out) * in * kernel_size / groups + (bias ? out : 0);
}

// The length of the weight list the parameters describe, in file order. Counted before anything
// is built, so a list that does not fit is refused before its model's storage is allocated.
// Stops counting once the count passes `provided`.
int64_t expected_weight_count(const std::vector<LayerArrayParams>& params, const std::optional<HeadParams>& head,
                              int64_t provided)
{
    int64_t count = 0;
    for (const LayerArrayParams& a : params) {
        // validate() runs before any count uses these values, so the per-layer lists indexed below
        // have matching lengths and sizes of at least 1.
        a.validate();
        const int b = a.bottleneck;
        // The input rechannel is a 1x1 convolution from input_size to channels, with no bias.
        count += convolution_weights(a.input_size, a.channels, 1, 1, false);
        for (int l = 0; l < a.num_layers(); ++l) {
            // Gated and blended layers produce two sets of bottleneck rows. For example,
            // bottleneck 8 gives 16 rows for both the dilated convolution and the input mixin,
            // while GatingMode::none gives 8.
            const int gated_rows = (a.gating_modes[l] == GatingMode::none ? 1 : 2) * b;
            count += convolution_weights(a.channels, gated_rows, a.kernel_sizes[l], a.groups_input, true);
            count += convolution_weights(a.condition_size, gated_rows, 1, a.groups_input_mixin, false);
            if (a.layer1x1.active)
                count += convolution_weights(b, a.channels, 1, a.layer1x1.groups, true);
            if (a.head1x1.active)
                count += convolution_weights(b, a.head1x1.out_channels, 1, a.head1x1.groups, true);
            // Each FiLM point is paired with the row count it modulates. An active one adds a 1x1
            // convolution with bias from the condition, and shifting doubles its outputs: 16 rows
            // with shift gives 32.
            const std::pair<const FiLMParams*, int> films[] = {{&a.conv_pre_film, a.channels},
                                                               {&a.conv_post_film, gated_rows},
                                                               {&a.input_mixin_pre_film, a.condition_size},
                                                               {&a.input_mixin_post_film, gated_rows},
                                                               {&a.activation_pre_film, gated_rows},
                                                               {&a.activation_post_film, b},
                                                               {&a.layer1x1_post_film, a.channels},
                                                               {&a.head1x1_post_film, a.head1x1.out_channels}};
            for (const auto& [film, rows] : films)
                if (film->active)
                    count += convolution_weights(a.condition_size, rows * (film->shift ? 2 : 1), 1, film->groups, true);
        }
        // The head rechannel reads the rows each layer adds to the head input, which is
        // head1x1.out_channels or bottleneck.
        count += convolution_weights(a.head_input_size(), a.head_size, a.head_kernel_size, 1, a.head_bias);
        // Returning once the count passes provided stops the work early. Any count above provided
        // is enough for the constructor to refuse the list.
        if (count > provided)
            return count;
    }
    if (head) {
        const int convs = static_cast<int>(head->kernel_sizes.size());
        for (int i = 0; i < convs; ++i) {
            const int kernel_size = head->kernel_sizes[i];
            if (kernel_size < 1)
                throw std::runtime_error("WaveNet Head: kernel_sizes entries must be >= 1");
            if (kernel_size - 1 > kMaxReceptiveField)
                throw std::runtime_error("WaveNet Head: kernel sizes exceed " + std::to_string(kMaxReceptiveField));
            // The first head convolution reads in_channels, the last writes out_channels, and any
            // between use channels. With a single kernel size it goes straight from in_channels to
            // out_channels.
            const int in = i == 0 ? head->in_channels : head->channels;
            const int out = i == convs - 1 ? head->out_channels : head->channels;
            count += convolution_weights(std::max(in, 0), std::max(out, 0), kernel_size, 1, true);
            if (count > provided)
                return count;
        }
    }
    // The last weight in the list is the head scale, which set_weights_() reads after the head.
    return count + 1;  // head_scale
}

}  // namespace

WaveNet::WaveNet(int in_channels_, const std::vector<LayerArrayParams>& params, bool with_head,
                 const std::optional<HeadParams>& head_params, std::vector<float> weights,
                 std::unique_ptr<DSP> condition_dsp_, float head_scale_, double expected_sample_rate)
    : DSP(in_channels_, output_channel_count(params, with_head, head_params), expected_sample_rate),
      condition_dsp(std::move(condition_dsp_)),
      head_scale(head_scale_)
{
    if (in_channels > kMaxChannels)
        throw std::runtime_error("WaveNet: in_channels must be from 1 to " + std::to_string(kMaxChannels) + " (got " +
                                 std::to_string(in_channels) + ")");
    // The condition model is fed the same input channels as the network, so its input width must
    // equal in_channels.
    if (condition_dsp && condition_dsp->NumInputChannels() != in_channels)
        throw std::runtime_error("input channels of WaveNet (" + std::to_string(in_channels) +
                                 ") don't match input channels of condition DSP (" +
                                 std::to_string(condition_dsp->NumInputChannels()) + ")!\n");
    if (with_head) {
        if (!head_params)
            throw std::runtime_error("WaveNet: with_head is true but head configuration is missing");
        if (head_params->in_channels != params.back().head_size)
            throw std::runtime_error("WaveNet head in_channels (" + std::to_string(head_params->in_channels) +
                                     ") must match last layer array head_size (" +
                                     std::to_string(params.back().head_size) + ")");
    } else if (head_params) {
        throw std::runtime_error("WaveNet: head configuration provided but with_head is false");
    }
    // Every weight matrix is sized from the parameters: count first, allocate afterwards.
    const auto provided = static_cast<int64_t>(weights.size());
    const int64_t expected = expected_weight_count(params, with_head ? head_params : std::nullopt, provided);
    // Both mismatches are refused here, before the head or any array allocates storage. The
    // messages are the same ones WeightCursor uses.
    if (provided < expected)
        throw std::runtime_error("Weight mismatch: provided " + std::to_string(provided) +
                                 " weights, but the model expects more.");
    if (provided > expected)
        throw std::runtime_error("Weight mismatch: assigned " + std::to_string(expected) + " weights, but " +
                                 std::to_string(provided) + " were provided.");
    if (with_head)
        head.emplace(*head_params);
    // Reserving up front means emplace_back never reallocates the vector while the arrays are
    // added.
    layer_arrays.reserve(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        // Every array receives the condition model's output, so each condition_size must equal its
        // width.
        if (condition_dsp && params[i].condition_size != condition_dsp->NumOutputChannels())
            throw std::runtime_error("condition_size of layer " + std::to_string(i) + " (" +
                                     std::to_string(params[i].condition_size) +
                                     ") doesn't match output channels of condition DSP (" +
                                     std::to_string(condition_dsp->NumOutputChannels()) + ")!\n");
        layer_arrays.emplace_back(params[i]);
        if (i >= 1 && params[i].channels != params[i - 1].head_size)
            throw std::runtime_error(
                "channels of layer " + std::to_string(i) + " (" + std::to_string(params[i].channels) +
                ") doesn't match head_size of preceding layer (" + std::to_string(params[i - 1].head_size) + ")!\n");
        // What each array reads must be as wide as what it is handed: the condition (the input
        // when there is no condition model), the input or the previous array's output, and the
        // previous array's head output as the start of its own head input.
        const std::string array = "layer array " + std::to_string(i);
        if (!condition_dsp && params[i].condition_size != in_channels)
            throw std::runtime_error("WaveNet: condition_size of " + array + " (" +
                                     std::to_string(params[i].condition_size) + ") must equal in_channels (" +
                                     std::to_string(in_channels) + ") when there is no condition DSP");
        if (i == 0 && params[i].input_size != in_channels)
            throw std::runtime_error("WaveNet: input_size of " + array + " (" + std::to_string(params[i].input_size) +
                                     ") must equal in_channels (" + std::to_string(in_channels) + ")");
        if (i >= 1 && params[i].input_size != params[i - 1].channels)
            throw std::runtime_error("WaveNet: input_size of " + array + " (" + std::to_string(params[i].input_size) +
                                     ") must equal channels of layer array " + std::to_string(i - 1) + " (" +
                                     std::to_string(params[i - 1].channels) + ")");
        if (i >= 1 && params[i].head_input_size() != params[i - 1].head_size)
            throw std::runtime_error("WaveNet: head input of " + array + " (" +
                                     std::to_string(params[i].head_input_size()) +
                                     " rows) must equal head_size of layer array " + std::to_string(i - 1) + " (" +
                                     std::to_string(params[i - 1].head_size) + ")");
    }
    // Weights are read only after every shape check has passed. WeightCursor still checks each
    // block and the end of the list, so a count that disagreed with what the blocks take would
    // throw here.
    set_weights_(weights);

    // Summed in 64 bits: each array is within the limit, the total must be too.
    int64_t samples = condition_dsp ? std::max(condition_dsp->PrewarmSamples(), 0) : 1;
    for (const auto& p : params)
        samples += p.receptive_field();
    // A head exists only when with_head is true, so head kernel sizes count only then.
    if (head_params && head)
        for (int k : head_params->kernel_sizes)
            samples += k - 1;
    if (samples > kMaxReceptiveField)
        throw std::runtime_error("WaveNet: receptive field of " + std::to_string(samples) + " samples exceeds " +
                                 std::to_string(kMaxReceptiveField));
    prewarm_samples = static_cast<int>(samples);
}

void WaveNet::set_weights_(std::vector<float>& weights)
{
    // One cursor runs through the whole list, so the arrays, then the head, then head_scale take
    // consecutive slices. expect_end() throws if any weights are left over.
    WeightCursor cursor(weights);
    for (auto& array : layer_arrays)
        array.set_weights_(cursor);
    if (head)
        head->set_weights_(cursor);
    // The head_scale given to the constructor is replaced here by the list's last weight.
    head_scale = cursor.next();
    cursor.expect_end();
}

template <typename Visit> void WaveNet::for_each_history(Visit&& visit)
{
    // The array histories are visited first, then each head convolution. prewarm() needs every
    // history reached to decide on and apply snapshots.
    for (auto& array : layer_arrays)
        array.for_each_history(visit);
    if (head)
        for (auto& conv : head->get_convs())
            visit(conv);
}

void WaveNet::SetPrewarmOnReset(bool flag)
{
    // The setting is passed on so the condition model's own prewarm follows it too.
    DSP::SetPrewarmOnReset(flag);
    if (condition_dsp)
        condition_dsp->SetPrewarmOnReset(flag);
}

void WaveNet::SetMaxBufferSize(int maxBufferSize)
{
    DSP::SetMaxBufferSize(maxBufferSize);
    const int n = maxBufferSize;
    // All per-block storage is allocated here, n columns wide, so process() only takes leftCols
    // views of it.
    input_matrix = Eigen::MatrixXf::Zero(in_channels, n);
    if (condition_dsp) {
        condition_dsp->SetMaxBufferSize(n);
        condition_matrix = Eigen::MatrixXf::Zero(condition_dsp->NumOutputChannels(), n);
        // The condition model takes one float pointer per channel. Each channel gets its own
        // vector, and the pointer lists are rebuilt afterwards because assign() replaces the
        // vectors they pointed into.
        condition_inputs.assign(static_cast<std::size_t>(condition_dsp->NumInputChannels()),
                                std::vector<float>(static_cast<std::size_t>(n)));
        condition_outputs.assign(static_cast<std::size_t>(condition_dsp->NumOutputChannels()),
                                 std::vector<float>(static_cast<std::size_t>(n)));
        condition_input_pointers.clear();
        for (auto& channel : condition_inputs)
            condition_input_pointers.push_back(channel.data());
        condition_output_pointers.clear();
        for (auto& channel : condition_outputs)
            condition_output_pointers.push_back(channel.data());
    } else {
        // Without a condition model the condition is a copy of the input, so it has in_channels
        // rows.
        condition_matrix = Eigen::MatrixXf::Zero(in_channels, n);
    }
    for (auto& array : layer_arrays)
        array.SetMaxBufferSize(n);
    if (head) {
        head->SetMaxBufferSize(n);
        // head_input holds the scaled last head output and has the head's input row count.
        head_input = Eigen::MatrixXf::Zero(head->get_in_channels(), n);
    }
}

void WaveNet::SetInputArray(const float* const* input, int num_frames)
{
    // Only the first num_frames columns are written; any columns beyond them keep older data and
    // are never read for this block.
    for (int c = 0; c < in_channels; ++c)
        for (int t = 0; t < num_frames; ++t)
            input_matrix(c, t) = input[c][t];
}

void WaveNet::SetConditionArray(int num_frames)
{
    if (!condition_dsp) {
        condition_matrix.leftCols(num_frames) = input_matrix.leftCols(num_frames);
        return;
    }
    for (int c = 0; c < in_channels; ++c)
        for (int t = 0; t < num_frames; ++t)
            condition_inputs[c][t] = input_matrix(c, t);
    // The condition model runs over the whole block before any layer array, so every array sees
    // the same condition for these frames.
    condition_dsp->process(condition_input_pointers.data(), condition_output_pointers.data(), num_frames);
    for (std::size_t c = 0; c < condition_outputs.size(); ++c)
        for (int t = 0; t < num_frames; ++t)
            condition_matrix(static_cast<Eigen::Index>(c), t) = condition_outputs[c][t];
}

void WaveNet::process(const float* const* input, float* const* output, int num_frames) noexcept
{
    // Storage is sized once; a longer block would write past it.
    assert(num_frames <= max_buffer_size);
    const int n = num_frames;
    SetInputArray(input, n);
    SetConditionArray(n);
    const auto condition = condition_matrix.leftCols(n);
    for (std::size_t i = 0; i < layer_arrays.size(); ++i) {
        // Array 0 starts its head sum from zeros. Each later array starts from the previous
        // array's head output and takes its layer output as input, so the arrays must run in this
        // order.
        auto head_inputs = layer_arrays[i].GetHeadInputs(n);
        if (i == 0) {
            head_inputs.setZero();
            layer_arrays[i].process(input_matrix.leftCols(n), condition, n);
        } else {
            head_inputs = layer_arrays[i - 1].GetHeadOutputs(n);
            layer_arrays[i].process(layer_arrays[i - 1].GetLayerOutputs(n), condition, n);
        }
    }
    const auto last = layer_arrays.back().GetHeadOutputs(n);
    if (head) {
        // With a head, the scale is applied before the head convolutions. Without one, it is
        // applied directly to the output. For example, head_scale 0.02 multiplies each last head
        // sample by 0.02.
        head_input.leftCols(n) = head_scale * last;
        head->process(head_input, n);
        const auto result = head->GetOutput(n);
        for (int c = 0; c < out_channels; ++c)
            for (int t = 0; t < n; ++t)
                output[c][t] = result(c, t);
        return;
    }
    for (int c = 0; c < out_channels; ++c)
        for (int t = 0; t < n; ++t)
            output[c][t] = head_scale * last(c, t);
}

void WaveNet::prewarm()
{
    // Snapshots are used only when there is no condition model, because its state is not among the
    // visited histories. Every history must already hold a snapshot; otherwise a full prewarm
    // runs.
    bool snapshots_ready = !condition_dsp;
    for_each_history([&](auto& history) { snapshots_ready = snapshots_ready && history.has_prewarm_snapshot(); });
    if (snapshots_ready) {
        for_each_history([](auto& history) { history.apply_prewarm_snapshot(); });
        return;
    }
    DSP::prewarm();
    // Snapshots are stored under the same condition as the check above, so the next prewarm can
    // restore them instead of running audio.
    if (!condition_dsp)
        for_each_history([](auto& history) { history.store_prewarm_snapshot(); });
}

}  // namespace nam::wavenet
