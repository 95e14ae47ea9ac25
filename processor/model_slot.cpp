/*
 * Gives the asset slot its two model functions: loading checks the file, builds the model through
 * the engine, refuses one that needs more channels than are processed, optionally wraps it for
 * rate matching and resets it; the reset function prepares an already loaded model again for new
 * playback settings.
 */
#include "processor/model_slot.h"

#include <filesystem>
#include <stdexcept>
#include <string>

#include "nam/loading/loader.h"
#include "processor/rate_matched_model.h"

namespace {

std::unique_ptr<nam::DSP> loadModel(const std::string& path, const PlaybackSettings& settings)
{
    // A directory passes exists(), so it is refused separately.
    if (!std::filesystem::exists(path) || std::filesystem::is_directory(path))
        throw std::runtime_error("Model file not found: " + path);
    std::unique_ptr<nam::DSP> model = nam::load_model(path);
    // The processor hands the model one pointer per processed channel and no more.
    if (model->NumInputChannels() > settings.numChannels || model->NumOutputChannels() > settings.numChannels)
        throw std::runtime_error("The model needs " + std::to_string(model->NumInputChannels()) + " inputs and " +
                                 std::to_string(model->NumOutputChannels()) + " outputs, but only " +
                                 std::to_string(settings.numChannels) + " channels are processed");
    // The wrapper replaces the model, so the reset below prepares the wrapper and not the bare
    // model.
    if (settings.matchModelSampleRate && RateMatchedModel::isMatchable(*model))
        model = std::make_unique<RateMatchedModel>(std::move(model));
    model->Reset(settings.sampleRate, settings.maxBlockSize);
    return model;
}

void resetModel(std::unique_ptr<nam::DSP>& model, const PlaybackSettings& settings)
{
    model->Reset(settings.sampleRate, settings.maxBlockSize);
}

}  // namespace

ModelSlot::ModelSlot()
    : AssetSlot(loadModel, resetModel)
{ }
