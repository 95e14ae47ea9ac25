#include "nam/container/container_model.h"

#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace nam::container {

namespace {

std::string rate_mismatch(double expected, double got)
{
    std::ostringstream text;
    text << "ContainerModel: submodel sample rate mismatch (expected " << expected << ", got " << got << ")";
    return text.str();
}

}  // namespace

ContainerModel::ContainerModel(std::vector<Submodel> submodels_, double sample_rate)
    : DSP(1, 1, sample_rate),
      submodels(std::move(submodels_)),
      active_index(0)
{
    if (submodels.empty())
        throw std::runtime_error("ContainerModel: no submodels provided");
    for (std::size_t i = 1; i < submodels.size(); ++i)
        if (!(submodels[i].max_value > submodels[i - 1].max_value))
            throw std::runtime_error("ContainerModel: submodels must be sorted by ascending max_value");
    if (submodels.back().max_value < 1.0)
        throw std::runtime_error("ContainerModel: last submodel max_value must be >= 1.0");
    // The container declares one input and one output and hands its callers' pointers on as they
    // are: a submodel with more would read and write channels nobody gave it.
    for (std::size_t i = 0; i < submodels.size(); ++i) {
        const DSP& model = *submodels[i].model;
        if (model.NumInputChannels() != 1 || model.NumOutputChannels() != 1)
            throw std::runtime_error("ContainerModel: submodel " + std::to_string(i) + " has " +
                                     std::to_string(model.NumInputChannels()) + " input and " +
                                     std::to_string(model.NumOutputChannels()) +
                                     " output channels; a container's submodels must have one of each");
    }
    if (sample_rate != -1.0)
        for (const Submodel& submodel : submodels) {
            const double rate = submodel.model->GetExpectedSampleRate();
            if (rate != sample_rate && rate != -1.0)
                throw std::runtime_error(rate_mismatch(sample_rate, rate));
        }
    active_index.store(static_cast<std::int64_t>(submodels.size()) - 1);
}

void ContainerModel::prewarm()
{
    submodels[GetActiveIndex()].model->prewarm();
}

void ContainerModel::process(const float* const* input, float* const* output, int num_frames) noexcept
{
    // Announce the submodel, then check it is still the active one: a switch that published
    // another index in between is seen here, and one that starts later sees the announcement.
    std::int64_t index = active_index.load();
    for (;;) {
        processing_index.store(index);
        const std::int64_t current = active_index.load();
        if (current == index)
            break;
        index = current;
    }
    submodels[static_cast<std::size_t>(index)].model->process(input, output, num_frames);
    processing_index.store(kNoSubmodel);
}

int ContainerModel::PrewarmSamples()
{
    return submodels[GetActiveIndex()].model->PrewarmSamples();
}

void ContainerModel::Reset(double sampleRate, int maxBufferSize)
{
    std::lock_guard<std::mutex> lock(switch_mutex);
    external_sample_rate = sampleRate;
    have_external_sample_rate = true;
    DSP::SetMaxBufferSize(maxBufferSize);
    submodels[GetActiveIndex()].model->Reset(sampleRate, maxBufferSize);
}

void ContainerModel::SetMaxBufferSize(int maxBufferSize)
{
    // As Reset: the active submodel now, any other when a switch resets it with this size.
    std::lock_guard<std::mutex> lock(switch_mutex);
    DSP::SetMaxBufferSize(maxBufferSize);
    submodels[GetActiveIndex()].model->SetMaxBufferSize(maxBufferSize);
}

void ContainerModel::SetPrewarmOnReset(bool flag)
{
    DSP::SetPrewarmOnReset(flag);
    for (Submodel& submodel : submodels)
        submodel.model->SetPrewarmOnReset(flag);
}

void ContainerModel::SetSlimmableSize(double value)
{
    std::int64_t target = static_cast<std::int64_t>(submodels.size()) - 1;
    for (std::size_t i = 0; i < submodels.size(); ++i)
        if (submodels[i].max_value > value) {
            target = static_cast<std::int64_t>(i);
            break;
        }
    if (target == active_index.load())
        return;
    std::lock_guard<std::mutex> lock(switch_mutex);
    if (target == active_index.load())
        return;
    // The audio thread may still be finishing a block on the target from before an earlier
    // switch; resetting it under its feet would be a data race.
    while (processing_index.load() == target)
        std::this_thread::yield();
    const double rate = have_external_sample_rate ? external_sample_rate : expected_sample_rate;
    submodels[static_cast<std::size_t>(target)].model->Reset(rate, max_buffer_size);
    active_index.store(target);
}

std::vector<double> ContainerModel::GetSlimmableBreakpoints()
{
    std::vector<double> breakpoints;
    for (std::size_t i = 0; i + 1 < submodels.size(); ++i)
        breakpoints.push_back(submodels[i].max_value);
    return breakpoints;
}

}  // namespace nam::container
