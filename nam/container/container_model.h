#pragma once
// Several alternative models of increasing size, each with a threshold; exactly one (the active
// submodel) runs. SetSlimmableSize picks another one from any thread: the new submodel is reset
// off the audio thread first and published afterwards, so the audio thread only ever moves from
// a prepared submodel to a prepared one. process() takes no lock and allocates nothing beyond what
// the active submodel does.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "nam/model/slimmable_model.h"
#include "nam/model/dsp.h"

namespace nam::container {

struct Submodel {
    double max_value;
    std::unique_ptr<DSP> model;
};

class ContainerModel : public DSP, public SlimmableModel {
public:
    // Submodels strictly ascending by max_value, the last one >= 1.0, each with one input and one
    // output channel; with a known sample_rate, every submodel must share it or not know its own.
    ContainerModel(std::vector<Submodel> submodels, double sample_rate);

    void prewarm() override;
    void process(const float* const* input, float* const* output, int num_frames) noexcept override;
    int PrewarmSamples() override;
    void Reset(double sampleRate, int maxBufferSize) override;
    // Sizes the active submodel (a WaveNet sizes its condition model this way).
    void SetMaxBufferSize(int maxBufferSize) override;
    void SetPrewarmOnReset(bool flag) override;

    // The first submodel whose max_value exceeds value, else the last one.
    void SetSlimmableSize(double value) override;
    std::vector<double> GetSlimmableBreakpoints() override;

    std::size_t GetActiveIndex() const { return static_cast<std::size_t>(active_index.load()); }

private:
    static constexpr std::int64_t kNoSubmodel = -1;

    std::vector<Submodel> submodels;
    std::atomic<std::int64_t> active_index;
    // The submodel the audio thread is inside process() of, or kNoSubmodel. A switch back to a
    // submodel waits until the audio thread has left it before resetting it.
    std::atomic<std::int64_t> processing_index {kNoSubmodel};
    std::mutex switch_mutex;
};

}  // namespace nam::container
