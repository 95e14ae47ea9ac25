/*
 * Wraps a model so that it runs at its own rate. Reset() decides between playing the model
 * directly and building per-channel converters to and from the model's rate, and it sizes every
 * buffer for the longest block. process() converts the device block to the model's rate, runs the
 * model, converts back, and holds any converted output that runs past the device block in pending
 * for the next call.
 */
#include "processor/rate_matched_model.h"

#include <algorithm>
#include <stdexcept>

bool RateMatchedModel::isMatchable(const nam::DSP& model)
{
    // Excludes models that declare no rate and models that resample on their own.
    return model.GetExpectedSampleRate() > 0.0 && !model.ResamplesInternally();
}

// The wrapper reports the same channel counts and expected rate as the model it owns.
RateMatchedModel::RateMatchedModel(std::unique_ptr<nam::DSP> capturedModel)
    : nam::DSP(capturedModel->NumInputChannels(), capturedModel->NumOutputChannels(),
               capturedModel->GetExpectedSampleRate()),
      model(std::move(capturedModel))
{
    if (model->HasLoudness())
        SetLoudness(model->GetLoudness());
    if (model->HasInputLevel())
        SetInputLevel(model->GetInputLevel());
    if (model->HasOutputLevel())
        SetOutputLevel(model->GetOutputLevel());
    // Only the base flag is set here; the override below keeps the wrapper and the model in step
    // afterwards.
    nam::DSP::SetPrewarmOnReset(model->GetPrewarmOnReset());
}

void RateMatchedModel::SetPrewarmOnReset(bool flag)
{
    nam::DSP::SetPrewarmOnReset(flag);
    model->SetPrewarmOnReset(flag);
}

void RateMatchedModel::Reset(double sampleRate, int maxBufferSize)
{
    have_external_sample_rate = true;
    external_sample_rate = sampleRate;
    nam::DSP::SetMaxBufferSize(maxBufferSize);
    // Clearing the converters first means a Reset to the model's own rate leaves toModelRate
    // empty, which is what process() checks to play directly.
    toModelRate.clear();
    fromModelRate.clear();
    latency = 0;
    const double modelRate = GetExpectedSampleRate();
    if (!ResamplingFilter::canConvert(sampleRate, modelRate)) {
        // The device runs at the model's rate (or at one no converter serves): play directly.
        model->Reset(sampleRate, maxBufferSize);
        return;
    }

    // The device rate is rateA, so upFactor/downFactor is model rate over device rate: 48 kHz
    // device and 44.1 kHz model give 147/160.
    const ResamplingFilter filter = ResamplingFilter::design(sampleRate, modelRate);
    for (int c = 0; c < NumInputChannels(); ++c)
        toModelRate.emplace_back(filter.taps, filter.upFactor, filter.downFactor, maxBufferSize);
    // With the factors above and 512-frame blocks, this is ceil(512 × 147 / 160) + 1 = 472 model
    // frames.
    const int maxModelFrames = toModelRate.front().maxOutputFrames(maxBufferSize);
    for (int c = 0; c < NumOutputChannels(); ++c)
        fromModelRate.emplace_back(filter.taps, filter.downFactor, filter.upFactor, maxModelFrames);

    const auto sized = [](int channels, int frames, std::vector<std::vector<float>>& buffers,
                          std::vector<float*>& pointers) {
        buffers.assign(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames), 0.0f));
        pointers.clear();
        for (auto& buffer : buffers)
            pointers.push_back(buffer.data());
    };
    sized(NumInputChannels(), maxModelFrames, modelInput, modelInputPointers);
    sized(NumOutputChannels(), maxModelFrames, modelOutput, modelOutputPointers);
    // After n device samples the way back has given from n to n + ceil(device rate / model
    // rate) outputs: room for that excess plus one block's worth.
    const int leftover = filter.downFactor / filter.upFactor + 2;
    pending.assign(static_cast<size_t>(NumOutputChannels()),
                   std::vector<float>(
                       static_cast<size_t>(leftover + fromModelRate.front().maxOutputFrames(maxModelFrames)), 0.0f));
    pendingCount = 0;
    // roundTripDelay is counted in samples at rateA, which is the device rate here.
    latency = filter.roundTripDelay;
    model->Reset(modelRate, maxModelFrames);
}

void RateMatchedModel::process(const float* const* input, float* const* output, int num_frames) noexcept
{
    // Direct path: no converters were built in Reset().
    if (toModelRate.empty()) {
        model->process(input, output, num_frames);
        return;
    }
    int modelFrames = 0;
    for (size_t c = 0; c < toModelRate.size(); ++c)
        modelFrames = toModelRate[c].process(input[c], num_frames, modelInputPointers[c]);
    // A short block may not reach the next output position and produce no model frames; the model
    // is then not called.
    if (modelFrames > 0)
        model->process(modelInputPointers.data(), modelOutputPointers.data(), modelFrames);

    // Every channel converts the same counts, so one count serves them all. The way back
    // never falls behind the device (after n inputs it has given at least n outputs).
    int available = pendingCount;
    for (size_t c = 0; c < fromModelRate.size(); ++c) {
        float* waiting = pending[c].data();
        // New output is appended after what was already waiting; the first num_frames go out, and
        // the rest moves to the front.
        available =
            pendingCount + fromModelRate[c].process(modelOutputPointers[c], modelFrames, waiting + pendingCount);
        std::copy_n(waiting, num_frames, output[c]);
        std::copy(waiting + num_frames, waiting + available, waiting);
    }
    pendingCount = available - num_frames;
}
