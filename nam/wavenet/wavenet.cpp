#include "nam/wavenet/wavenet.h"

#include <cassert>
#include <stdexcept>
#include <string>

namespace nam::wavenet {
namespace {

int output_channel_count(const std::vector<LayerArrayParams>& params, bool with_head,
                         const std::optional<HeadParams>& head) {
    if (params.empty()) throw std::runtime_error("WaveNet requires at least one layer array");
    return with_head && head ? head->out_channels : params.back().head_size;
}

}  // namespace

WaveNet::WaveNet(int in_channels_, const std::vector<LayerArrayParams>& params, bool with_head,
                 const std::optional<HeadParams>& head_params, std::vector<float> weights,
                 std::unique_ptr<DSP> condition_dsp_, float head_scale_, double expected_sample_rate)
    : DSP(in_channels_, output_channel_count(params, with_head, head_params), expected_sample_rate),
      condition_dsp(std::move(condition_dsp_)),
      head_scale(head_scale_) {
    if (condition_dsp && condition_dsp->NumInputChannels() != in_channels)
        throw std::runtime_error("input channels of WaveNet (" + std::to_string(in_channels) +
                                 ") don't match input channels of condition DSP (" +
                                 std::to_string(condition_dsp->NumInputChannels()) + ")!\n");
    if (with_head) {
        if (!head_params) throw std::runtime_error("WaveNet: with_head is true but head configuration is missing");
        if (head_params->in_channels != params.back().head_size)
            throw std::runtime_error("WaveNet head in_channels (" + std::to_string(head_params->in_channels) +
                                     ") must match last layer array head_size (" +
                                     std::to_string(params.back().head_size) + ")");
        head.emplace(*head_params);
    } else if (head_params) {
        throw std::runtime_error("WaveNet: head configuration provided but with_head is false");
    }
    layer_arrays.reserve(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (condition_dsp && params[i].condition_size != condition_dsp->NumOutputChannels())
            throw std::runtime_error("condition_size of layer " + std::to_string(i) + " (" +
                                     std::to_string(params[i].condition_size) +
                                     ") doesn't match output channels of condition DSP (" +
                                     std::to_string(condition_dsp->NumOutputChannels()) + ")!\n");
        layer_arrays.emplace_back(params[i]);
        if (i >= 1 && params[i].channels != params[i - 1].head_size)
            throw std::runtime_error("channels of layer " + std::to_string(i) + " (" +
                                     std::to_string(params[i].channels) +
                                     ") doesn't match head_size of preceding layer (" +
                                     std::to_string(params[i - 1].head_size) + ")!\n");
    }
    set_weights_(weights);

    prewarm_samples = condition_dsp ? condition_dsp->PrewarmSamples() : 1;
    for (const auto& p : params) {
        for (int l = 0; l < p.num_layers(); ++l) prewarm_samples += p.dilations[l] * (p.kernel_sizes[l] - 1);
        prewarm_samples += p.head_dilation * (p.head_kernel_size - 1);
    }
    if (head_params && head)
        for (int k : head_params->kernel_sizes) prewarm_samples += k - 1;
}

void WaveNet::set_weights_(std::vector<float>& weights) {
    WeightCursor cursor(weights);
    for (auto& array : layer_arrays) array.set_weights_(cursor);
    if (head) head->set_weights_(cursor);
    head_scale = cursor.next();
    cursor.expect_end();
}

template <typename Visit>
void WaveNet::for_each_history(Visit&& visit) {
    for (auto& array : layer_arrays) array.for_each_history(visit);
    if (head)
        for (auto& conv : head->get_convs()) visit(conv);
}

void WaveNet::SetPrewarmOnReset(bool flag) {
    DSP::SetPrewarmOnReset(flag);
    if (condition_dsp) condition_dsp->SetPrewarmOnReset(flag);
}

void WaveNet::SetMaxBufferSize(int maxBufferSize) {
    DSP::SetMaxBufferSize(maxBufferSize);
    const int n = maxBufferSize;
    input_matrix = Eigen::MatrixXf::Zero(in_channels, n);
    if (condition_dsp) {
        condition_dsp->SetMaxBufferSize(n);
        condition_matrix = Eigen::MatrixXf::Zero(condition_dsp->NumOutputChannels(), n);
        condition_inputs.assign(static_cast<std::size_t>(condition_dsp->NumInputChannels()),
                                std::vector<float>(static_cast<std::size_t>(n)));
        condition_outputs.assign(static_cast<std::size_t>(condition_dsp->NumOutputChannels()),
                                 std::vector<float>(static_cast<std::size_t>(n)));
        condition_input_pointers.clear();
        for (auto& channel : condition_inputs) condition_input_pointers.push_back(channel.data());
        condition_output_pointers.clear();
        for (auto& channel : condition_outputs) condition_output_pointers.push_back(channel.data());
    } else {
        condition_matrix = Eigen::MatrixXf::Zero(in_channels, n);
    }
    for (auto& array : layer_arrays) array.SetMaxBufferSize(n);
    if (head) {
        head->SetMaxBufferSize(n);
        head_input = Eigen::MatrixXf::Zero(head->get_in_channels(), n);
    }
}

void WaveNet::SetInputArray(const float* const* input, int num_frames) {
    for (int c = 0; c < in_channels; ++c)
        for (int t = 0; t < num_frames; ++t) input_matrix(c, t) = input[c][t];
}

void WaveNet::SetConditionArray(int num_frames) {
    if (!condition_dsp) {
        condition_matrix.leftCols(num_frames) = input_matrix.leftCols(num_frames);
        return;
    }
    for (int c = 0; c < in_channels; ++c)
        for (int t = 0; t < num_frames; ++t) condition_inputs[c][t] = input_matrix(c, t);
    condition_dsp->process(condition_input_pointers.data(), condition_output_pointers.data(), num_frames);
    for (std::size_t c = 0; c < condition_outputs.size(); ++c)
        for (int t = 0; t < num_frames; ++t) condition_matrix(static_cast<Eigen::Index>(c), t) = condition_outputs[c][t];
}

void WaveNet::process(const float* const* input, float* const* output, int num_frames) {
    // Storage is sized once; a longer block would write past it.
    assert(num_frames <= max_buffer_size);
    const int n = num_frames;
    SetInputArray(input, n);
    SetConditionArray(n);
    const auto condition = condition_matrix.leftCols(n);
    for (std::size_t i = 0; i < layer_arrays.size(); ++i) {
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
        head_input.leftCols(n) = head_scale * last;
        head->process(head_input, n);
        const auto result = head->GetOutput(n);
        for (int c = 0; c < out_channels; ++c)
            for (int t = 0; t < n; ++t) output[c][t] = result(c, t);
        return;
    }
    for (int c = 0; c < out_channels; ++c)
        for (int t = 0; t < n; ++t) output[c][t] = head_scale * last(c, t);
}

void WaveNet::prewarm() {
    bool snapshots_ready = !condition_dsp;
    for_each_history([&](auto& history) { snapshots_ready = snapshots_ready && history.has_prewarm_snapshot(); });
    if (snapshots_ready) {
        for_each_history([](auto& history) { history.apply_prewarm_snapshot(); });
        return;
    }
    DSP::prewarm();
    if (!condition_dsp) for_each_history([](auto& history) { history.store_prewarm_snapshot(); });
}

}  // namespace nam::wavenet
