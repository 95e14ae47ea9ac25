#pragma once
// The optional convolutional head after the last layer array: activation,
// convolution, activation, ... convolution.
// Audio thread: process() allocates nothing once SetMaxBufferSize() has run.
#include <vector>

#include <Eigen/Dense>

#include "nam/layers/activations.h"
#include "nam/layers/conv.h"
#include "nam/wavenet/params.h"
#include "nam/wavenet/weight_cursor.h"

namespace nam::wavenet {

class Head {
public:
    explicit Head(const HeadParams& params);

    void set_weights_(WeightCursor& weights);
    void SetMaxBufferSize(int max_buffer_size);
    // Activates h in place, then runs the convolutions.
    void process(Eigen::MatrixXf& h, int num_frames);
    ColumnsView GetOutput(int num_frames) { return convs.back().GetOutput(num_frames); }
    int get_in_channels() const { return in_channels; }
    std::vector<Conv1D>& get_convs() { return convs; }

private:
    std::vector<Conv1D> convs;
    std::vector<activations::Activation::Ptr> activation_list;
    int in_channels;
    int out_channels;
};

}  // namespace nam::wavenet
