#pragma once
// The WaveNet amp model: layer arrays, an optional conditioning model, an
// optional post-stack head and a final scale. Rows = channels, columns =
// frames, column-major.
// Audio thread: process() follows the block contract of nam::DSP (model/dsp.h).
#include <memory>
#include <optional>
#include <vector>

#include <Eigen/Dense>

#include "nam/model/dsp.h"
#include "nam/wavenet/head.h"
#include "nam/wavenet/layer_array.h"
#include "nam/wavenet/params.h"

namespace nam::wavenet {

class WaveNet : public DSP {
public:
    // Throws std::runtime_error (or std::invalid_argument from the layer
    // parameters) when the parts do not fit together or the weight count is off.
    WaveNet(int in_channels, const std::vector<LayerArrayParams>& layer_array_params, bool with_head,
            const std::optional<HeadParams>& head_params, std::vector<float> weights,
            std::unique_ptr<DSP> condition_dsp, float head_scale, double expected_sample_rate);

    void set_weights_(std::vector<float>& weights);

    // After the first prewarm has run audio, later ones refill the histories
    // from the stored snapshots instead.
    void prewarm() override;
    void process(const float* const* input, float* const* output, int num_frames) noexcept override;
    int PrewarmSamples() override { return prewarm_samples; }
    void SetPrewarmOnReset(bool flag) override;
    void SetMaxBufferSize(int maxBufferSize) override;

    virtual void SetConditionArray(int num_frames);
    virtual void SetInputArray(const float* const* input, int num_frames);
    virtual int GetConditionDim() const { return in_channels; }

private:
    template <typename Visit> void for_each_history(Visit&& visit);

    Eigen::MatrixXf input_matrix;
    Eigen::MatrixXf condition_matrix;
    std::unique_ptr<DSP> condition_dsp;
    std::vector<std::vector<float>> condition_inputs;
    std::vector<std::vector<float>> condition_outputs;
    std::vector<const float*> condition_input_pointers;
    std::vector<float*> condition_output_pointers;
    std::vector<LayerArray> layer_arrays;
    float head_scale;
    std::optional<Head> head;
    Eigen::MatrixXf head_input;
    int prewarm_samples = 0;
};

}  // namespace nam::wavenet
