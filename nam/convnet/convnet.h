#pragma once
// The "ConvNet" model: a chain of two-tap dilated causal convolutions, each followed by an
// optional folded batch norm and an activation, then a linear head to the outputs.
// Audio thread: process() allocates nothing once Reset or SetMaxBufferSize has sized it, and
// takes at most that many frames (a longer block, or any block before it is sized, plays silence
// and changes nothing).
#include <memory>
#include <vector>

#include <Eigen/Dense>

#include "nam/convnet/batch_norm.h"
#include "nam/layers/activations.h"
#include "nam/layers/conv.h"
#include "nam/model/dsp.h"

namespace nam::convnet {

struct ConvNetBlock {
    Conv1D conv;
    BatchNorm batchnorm;
    bool has_batchnorm = false;
    activations::Activation::Ptr activation;
    Eigen::MatrixXf output;  // block's output channels x max buffer size
};

class ConvNet : public Buffer {
public:
    // Throws std::runtime_error for sizes outside 1 to kMaxChannels, an empty dilation list, a
    // dilation below 1 or dilations adding up to more than kMaxReceptiveField, groups that do not
    // divide the channels, a weight list shorter than the configuration needs, or "Didn't touch
    // all the weights when initializing ConvNet" for a longer one; all before allocating.
    ConvNet(int in_channels, int out_channels, int channels, const std::vector<int>& dilations, bool batchnorm,
            const activations::ActivationConfig& activation, const std::vector<float>& weights,
            double expected_sample_rate, int groups = 1);

    void process(const float* const* input, float* const* output, int num_frames) noexcept override;
    int PrewarmSamples() override { return prewarm_samples; }
    void SetMaxBufferSize(int maxBufferSize) override;

private:
    std::vector<ConvNetBlock> blocks;
    Eigen::MatrixXf block_input;  // in_channels x max buffer size
    Eigen::MatrixXf head_weight;  // out_channels x channels
    Eigen::VectorXf head_bias;
    Eigen::MatrixXf head_output;  // out_channels x max buffer size
    int prewarm_samples;
};

}  // namespace nam::convnet
