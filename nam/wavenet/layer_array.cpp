/*
 * Chains the layers of one array. A 1x1 rechannel maps the input to the layers' channel count, and
 * each layer reads the previous layer's residual output and adds its head contribution into
 * head_inputs. head_rechannel then convolves the summed head inputs. Weights are read in that same
 * order, and SetMaxBufferSize must run before process.
 */
#include "nam/wavenet/layer_array.h"

namespace nam::wavenet {

LayerArray::LayerArray(const LayerArrayParams& params)
    : rechannel(params.input_size, params.channels, false, 1)
{
    params.validate();
    layers.reserve(params.dilations.size());
    for (int l = 0; l < params.num_layers(); ++l)
        layers.emplace_back(params, l);
    head_rechannel.set_size_(params.head_input_size(), params.head_size, params.head_kernel_size, params.head_bias,
                             params.head_dilation, 1);
}

void LayerArray::set_weights_(WeightCursor& weights)
{
    weights.read(rechannel);
    for (auto& layer : layers)
        layer.set_weights_(weights);
    weights.read(head_rechannel);
}

void LayerArray::SetMaxBufferSize(int max_buffer_size)
{
    rechannel.SetMaxBufferSize(max_buffer_size);
    for (auto& layer : layers)
        layer.SetMaxBufferSize(max_buffer_size);
    // head_inputs takes its row count from head_rechannel's input channels, so each layer's head
    // contribution must have that many rows.
    head_inputs = Eigen::MatrixXf::Zero(head_rechannel.get_in_channels(), max_buffer_size);
    head_rechannel.SetMaxBufferSize(max_buffer_size);
}

void LayerArray::process(const ConstMatrixView& x, const ConstMatrixView& condition, int num_frames)
{
    rechannel.process_(x, num_frames);
    auto head = head_inputs.leftCols(num_frames);
    // The first layer reads the rechanneled input; each later layer reads its predecessor's
    // residual output. All of them add into the same head columns.
    for (std::size_t l = 0; l < layers.size(); ++l) {
        if (l == 0)
            layers[l].process(rechannel.GetOutput(num_frames), condition, num_frames, head);
        else
            layers[l].process(layers[l - 1].GetOutput(num_frames), condition, num_frames, head);
    }
    head_rechannel.Process(head, num_frames);
}

}  // namespace nam::wavenet
