#pragma once
// A chain of models: the output of each feeds the input of the next. Reset resets every child
// without its own prewarm and then prewarms the whole chain once. It declares its first child's
// inputs and its last child's outputs, and every boundary between children must agree, so what it
// declares is always what it passes on. Audio thread: process() follows the block contract of
// nam::DSP (model/dsp.h), as every child does.
#include <memory>
#include <vector>

#include "nam/model/dsp.h"

namespace nam::sequential {

class SequentialModel : public DSP {
public:
    // Checks: at least one model, none null, known sample rates agree (an unknown sample_rate of
    // -1 takes the first known one), and each model's outputs match the next one's inputs.
    SequentialModel(std::vector<std::unique_ptr<DSP>> models, double sample_rate);

    void prewarm() override;
    void process(const float* const* input, float* const* output, int num_frames) noexcept override;
    int PrewarmSamples() override;
    void Reset(double sampleRate, int maxBufferSize) override;
    void SetPrewarmOnReset(bool flag) override;
    // Sizes the buffers between the children and every child.
    void SetMaxBufferSize(int maxBufferSize) override;

    std::size_t NumModels() const { return models.size(); }

private:
    void size_intermediate_buffers(int maxBufferSize);

    std::vector<std::unique_ptr<DSP>> models;
    // One set per boundary between model i and i + 1: model i's output channels.
    std::vector<std::vector<std::vector<float>>> intermediate_buffers;
    std::vector<std::vector<float*>> intermediate_pointers;
};

}  // namespace nam::sequential
