#pragma once
// A WaveNet whose layer arrays can run with fewer channels, cut from the full weights. The
// full-size model is built at construction. SetSlimmableSize (any thread but the audio thread)
// builds and resets the model of the new size and publishes it; process() moves to it at the
// start of its next block through a wait-free hand-over, so the audio thread never waits for the
// sizing thread, even one preempted halfway. The replaced model is freed by the next
// SetSlimmableSize call or by the destructor, never on the audio thread.
// Reset, prewarm and SetPrewarmOnReset must not run concurrently with process().
#include <memory>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "nam/model/slimmable_model.h"
#include "nam/model/dsp.h"
#include "nam/model/hand_over.h"
#include "nam/wavenet/params.h"

namespace nam::slimmable_wavenet {

struct StagedSlimModel {
    std::shared_ptr<DSP> model;
    std::vector<int> channels;  // one per layer array
};

class SlimmableWavenet : public DSP, public SlimmableModel {
public:
    // allowed_channels: one list per layer array (empty = not slimmable), ascending, ending at the
    // array's full channel count. condition_dsp: the condition model's JSON, or null.
    SlimmableWavenet(std::vector<wavenet::LayerArrayParams> layer_array_params,
                     std::vector<std::vector<int>> per_array_allowed_channels, int in_channels, bool with_head,
                     nlohmann::json condition_dsp, std::vector<float> weights, float head_scale,
                     double expected_sample_rate);
    ~SlimmableWavenet() override;

    void prewarm() override;
    void process(const float* const* input, float* const* output, int num_frames) noexcept override;
    int PrewarmSamples() override { return 0; }
    void Reset(double sampleRate, int maxBufferSize) override;
    // Sizes the running model and a staged one; not concurrently with process(), as Reset.
    void SetMaxBufferSize(int maxBufferSize) override;
    void SetPrewarmOnReset(bool flag) override;

    // Array p runs with allowed[p][min(n - 1, floor(value * n))] channels (n = list length).
    void SetSlimmableSize(double value) override;
    std::vector<double> GetSlimmableBreakpoints() override;

    // The channels of the model process() runs; audio-thread view.
    const std::vector<int>& GetCurrentChannels() const { return models.current()->channels; }

private:
    std::unique_ptr<StagedSlimModel> build(const std::vector<int>& channels) const;

    std::vector<wavenet::LayerArrayParams> layer_array_params;
    std::vector<std::vector<int>> per_array_allowed_channels;
    float head_scale;
    nlohmann::json condition_dsp_json;
    std::vector<float> full_weights;
    std::vector<int> full_channels;

    // The model process() runs, and the one waiting for its next block.
    HandOver<StagedSlimModel> models;
    // Serialises sizing with Reset, prewarm and SetPrewarmOnReset; the audio thread never takes it.
    std::mutex control_mutex;
    int recorded_max_buffer_size = 0;
    double recorded_sample_rate = -1.0;
};

}  // namespace nam::slimmable_wavenet
