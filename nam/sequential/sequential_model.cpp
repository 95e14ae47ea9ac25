/*
 * Runs several models in series, passing audio through one buffer set per boundary between
 * neighbouring models. The constructor validates the list and derives the chain's channels and
 * sample rate before taking ownership. SetMaxBufferSize and Reset resize the boundary buffers, and
 * Reset then resets the children with their own prewarm switched off, so the chain prewarms at
 * most once. process() relies on those buffers having been sized for at least num_frames.
 */
#include "nam/sequential/sequential_model.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace nam::sequential {

namespace {

// Returns its argument, so the checks can run inside the constructor's initializer list, before
// models_ is moved into the member.
const std::vector<std::unique_ptr<DSP>>& checked(const std::vector<std::unique_ptr<DSP>>& models)
{
    if (models.empty())
        throw std::runtime_error("Sequential: 'models' must be a non-empty array");
    for (const auto& model : models)
        if (!model)
            throw std::runtime_error("SequentialModel: null model provided");
    return models;
}

// -1 means unknown: children with an unknown rate are skipped, and the first known rate fills an
// unknown chain rate. For example, -1 with children 48000, -1, 48000 gives 48000, while 44100
// followed by 48000 throws.
double chain_sample_rate(const std::vector<std::unique_ptr<DSP>>& models, double sample_rate)
{
    double rate = sample_rate;
    for (const auto& model : checked(models)) {
        const double expected = model->GetExpectedSampleRate();
        if (expected == -1.0)
            continue;
        if (rate == -1.0) {
            rate = expected;
        } else if (expected != rate) {
            std::ostringstream text;
            text << "SequentialModel: submodel sample rate mismatch (expected " << rate << ", got " << expected << ")";
            throw std::runtime_error(text.str());
        }
    }
    return rate;
}

}  // namespace

// The base is built from models_ before that vector is moved, since base classes are initialized
// ahead of members.
SequentialModel::SequentialModel(std::vector<std::unique_ptr<DSP>> models_, double sample_rate)
    : DSP(checked(models_).front()->NumInputChannels(), checked(models_).back()->NumOutputChannels(),
          chain_sample_rate(models_, sample_rate)),
      models(std::move(models_))
{
    for (std::size_t i = 1; i < models.size(); ++i) {
        const int outputs = models[i - 1]->NumOutputChannels();
        const int inputs = models[i]->NumInputChannels();
        if (outputs != inputs) {
            std::ostringstream text;
            text << "SequentialModel: channel mismatch between submodels " << i - 1 << " and " << i << " (" << outputs
                 << " output channels versus " << inputs << " input channels)";
            throw std::runtime_error(text.str());
        }
    }
    // There is one boundary per neighbouring pair: a single model has none, and process() then
    // writes straight from input to output.
    intermediate_buffers.resize(models.size() - 1);
    intermediate_pointers.resize(models.size() - 1);
}

void SequentialModel::SetMaxBufferSize(int maxBufferSize)
{
    size_intermediate_buffers(maxBufferSize);
    // The prewarm of a Reset with block size 0, and a WaveNet sizing its condition model, size the
    // chain through here alone: the children must be sized with it.
    for (const auto& model : models)
        model->SetMaxBufferSize(maxBufferSize);
}

void SequentialModel::size_intermediate_buffers(int maxBufferSize)
{
    DSP::SetMaxBufferSize(maxBufferSize);
    // A negative size leaves every boundary channel empty.
    const std::size_t frames = static_cast<std::size_t>(std::max(maxBufferSize, 0));
    for (std::size_t boundary = 0; boundary < intermediate_buffers.size(); ++boundary) {
        auto& channels = intermediate_buffers[boundary];
        channels.resize(static_cast<std::size_t>(models[boundary]->NumOutputChannels()));
        intermediate_pointers[boundary].clear();
        for (std::vector<float>& channel : channels) {
            channel.resize(frames, 0.0f);
            // Pointers are taken after each resize, since a resize may move a channel's storage.
            intermediate_pointers[boundary].push_back(channel.data());
        }
    }
}

void SequentialModel::process(const float* const* input, float* const* output, int num_frames) noexcept
{
    // The children were sized for max_buffer_size frames, and so was every boundary buffer.
    assert(num_frames >= 0 && num_frames <= max_buffer_size);
    const std::size_t last = models.size() - 1;
    for (std::size_t i = 0; i <= last; ++i) {
        // With three models, model 0 reads input into boundary 0, model 1 reads boundary 0 into
        // boundary 1, and model 2 reads boundary 1 into output.
        const float* const* source = i == 0 ? input : intermediate_pointers[i - 1].data();
        float* const* destination = i == last ? output : intermediate_pointers[i].data();
        models[i]->process(source, destination, num_frames);
    }
}

void SequentialModel::prewarm()
{
    DSP::prewarm();
}

int SequentialModel::PrewarmSamples()
{
    // Counts are summed in long long, with negative counts taken as 0, and the total is then
    // clamped: two children of 2000000000 give 2147483647.
    long long total = 0;
    for (const auto& model : models)
        total += std::max(model->PrewarmSamples(), 0);
    return static_cast<int>(std::min<long long>(total, std::numeric_limits<int>::max()));
}

void SequentialModel::Reset(double sampleRate, int maxBufferSize)
{
    external_sample_rate = sampleRate;
    have_external_sample_rate = true;
    size_intermediate_buffers(maxBufferSize);  // the children's own Reset sizes them

    // Children reset without prewarming on their own: the chain is prewarmed once, as a whole.
    std::vector<bool> flags;
    for (const auto& model : models) {
        flags.push_back(model->GetPrewarmOnReset());
        model->SetPrewarmOnReset(false);
    }
    // Restores each child's own setting after success and after a throw alike, so a failed Reset
    // leaves the flags as they were.
    auto restore = [&] {
        for (std::size_t i = 0; i < models.size(); ++i)
            models[i]->SetPrewarmOnReset(flags[i]);
    };
    try {
        for (const auto& model : models)
            model->Reset(sampleRate, maxBufferSize);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    if (GetPrewarmOnReset())
        prewarm();
}

void SequentialModel::SetPrewarmOnReset(bool flag)
{
    DSP::SetPrewarmOnReset(flag);
    // Reset still turns the children's flags off while it runs, then restores the values set here.
    for (const auto& model : models)
        model->SetPrewarmOnReset(flag);
}

}  // namespace nam::sequential
