#pragma once
// A stack of WaveNet layers with a rechannel in front, residual paths between
// layers and a summed head path that ends in the head rechannel convolution.
// Audio thread: process() allocates nothing once SetMaxBufferSize() has run.
#include <vector>

#include <Eigen/Dense>

#include "nam/layers/conv.h"
#include "nam/wavenet/layer.h"
#include "nam/wavenet/params.h"
#include "nam/wavenet/weight_cursor.h"

namespace nam::wavenet {

class LayerArray {
public:
    explicit LayerArray(const LayerArrayParams& params);

    void set_weights_(WeightCursor& weights);
    void SetMaxBufferSize(int max_buffer_size);
    // The caller fills GetHeadInputs() first (zeros, or the previous array's head output).
    void process(const ConstMatrixView& x, const ConstMatrixView& condition, int num_frames);

    ColumnsView GetHeadInputs(int num_frames) { return head_inputs.leftCols(num_frames); }
    ConstMatrixView GetLayerOutputs(int num_frames) { return layers.back().GetOutput(num_frames); }
    ColumnsView GetHeadOutputs(int num_frames) { return head_rechannel.GetOutput(num_frames); }

    // Everything that keeps an input history (layers and the head
    // rechannel), for the snapshot prewarm.
    template <typename Visit> void for_each_history(Visit&& visit)
    {
        for (auto& layer : layers)
            visit(layer);
        visit(head_rechannel);
    }

private:
    Conv1x1 rechannel;
    std::vector<Layer> layers;
    Eigen::MatrixXf head_inputs;
    Conv1D head_rechannel;
};

}  // namespace nam::wavenet
