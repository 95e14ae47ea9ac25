/*
 * Builds WaveNet models that run each layer array with a chosen channel count, by slicing the full
 * parameter list and weights, and passes them to the audio thread through a HandOver of
 * StagedSlimModel. The constructor checks the allowed-channel lists and publishes the full-size
 * model. SetSlimmableSize maps a value in 0..1 to one count per array, then either keeps the
 * running model, reuses the waiting one, or builds, resets and publishes a new one. process only
 * takes the latest published model and runs it. Reset, SetMaxBufferSize, SetPrewarmOnReset and
 * prewarm apply to both the current and the waiting model under control_mutex.
 */
#include "nam/slimmable_wavenet/slimmable_wavenet.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "nam/loading/loader.h"
#include "nam/slimmable_wavenet/channel_slicing.h"
#include "nam/wavenet/wavenet.h"

namespace nam::slimmable_wavenet {

namespace {

// Runs in the member-initialiser list before any check, so it must handle an empty list; that case
// then throws in the constructor body, because none_of over zero lists is true.
int output_channels(const std::vector<wavenet::LayerArrayParams>& params)
{
    return params.empty() ? 0 : params.back().head_size;
}

// Passes only head kernel size 1 and ungrouped input, mixin, 1x1 and FiLM layers; groups on an
// inactive 1x1 or FiLM are not checked.
void check_sliceable(const wavenet::LayerArrayParams& array)
{
    if (array.head_kernel_size != 1)
        throw std::runtime_error("SlimmableWavenet: head rechannel kernel_size must be 1 (slimming with head "
                                 "kernel_size > 1 is not implemented)");
    if (array.groups_input != 1)
        throw std::runtime_error("SlimmableWavenet: groups_input > 1 not supported");
    if (array.groups_input_mixin != 1)
        throw std::runtime_error("SlimmableWavenet: groups_input_mixin > 1 not supported");
    if (array.layer1x1.active && array.layer1x1.groups != 1)
        throw std::runtime_error("SlimmableWavenet: layer1x1 groups > 1 not supported");
    if (array.head1x1.active && array.head1x1.groups != 1)
        throw std::runtime_error("SlimmableWavenet: head1x1 groups > 1 not supported");
    // Leading rows of a block-diagonal matrix are not a grouped matrix of the same groups.
    for (const wavenet::FiLMParams* film :
         {&array.conv_pre_film, &array.conv_post_film, &array.input_mixin_pre_film, &array.input_mixin_post_film,
          &array.activation_pre_film, &array.activation_post_film, &array.layer1x1_post_film, &array.head1x1_post_film})
        if (film->active && film->groups != 1)
            throw std::runtime_error("SlimmableWavenet: FiLM groups > 1 not supported");
}

}  // namespace

SlimmableWavenet::SlimmableWavenet(std::vector<wavenet::LayerArrayParams> layer_array_params_,
                                   std::vector<std::vector<int>> per_array_allowed_channels_, int in_channels_,
                                   bool with_head, nlohmann::json condition_dsp, std::vector<float> weights,
                                   float head_scale_, double expected_sample_rate_)
    : DSP(in_channels_, output_channels(layer_array_params_), expected_sample_rate_),
      layer_array_params(std::move(layer_array_params_)),
      per_array_allowed_channels(std::move(per_array_allowed_channels_)),
      head_scale(head_scale_),
      condition_dsp_json(std::move(condition_dsp)),
      full_weights(std::move(weights))
{
    // Lists and arrays are matched by position, so the counts must be equal.
    if (per_array_allowed_channels.size() != layer_array_params.size())
        throw std::runtime_error("SlimmableWavenet: per_array_allowed_channels size must match number of layer arrays");
    if (std::none_of(per_array_allowed_channels.begin(), per_array_allowed_channels.end(),
                     [](const std::vector<int>& list) { return !list.empty(); }))
        throw std::runtime_error("SlimmableWavenet: at least one layer array must have allowed_channels");
    for (std::size_t p = 0; p < per_array_allowed_channels.size(); ++p) {
        const std::vector<int>& list = per_array_allowed_channels[p];
        if (list.empty())
            continue;
        // Strictly ascending and ending at the full count, so the top of the value range selects
        // the full model; for example, {4, 8, 16} for an array of 16 channels passes, while {8, 8,
        // 16} and {4, 8} are rejected.
        for (std::size_t i = 1; i < list.size(); ++i)
            if (list[i] <= list[i - 1])
                throw std::runtime_error("SlimmableWavenet: allowed_channels must be sorted ascending");
        if (list.back() != layer_array_params[p].channels)
            throw std::runtime_error(
                "SlimmableWavenet: last allowed_channels entry must equal the full channel count for that array");
    }
    // Refused even when no array is slimmable.
    if (with_head)
        throw std::runtime_error("SlimmableWavenet: post-stack head is not supported");
    // A shape that cannot be sliced is refused now, not when a size is chosen.
    for (std::size_t p = 0; p < per_array_allowed_channels.size(); ++p)
        if (!per_array_allowed_channels[p].empty() &&
            per_array_allowed_channels[p].front() < layer_array_params[p].channels)
            for (const wavenet::LayerArrayParams& array : layer_array_params)
                check_sliceable(array);

    // Each array's own count; build compares against this to skip slicing for the full size.
    for (const wavenet::LayerArrayParams& array : layer_array_params)
        full_channels.push_back(array.channels);
    // Publishing and then taking at once makes the full model current, so process, prewarm, Reset
    // and GetCurrentChannels find a model before any size is set.
    models.publish(build(full_channels));
    models.take();
}

SlimmableWavenet::~SlimmableWavenet() = default;

// Starts from copies of the full parameters and weights, and slices both only when some array
// differs from full_channels. The condition DSP is loaded again from its JSON on every build, so
// each model gets its own instance. The post-stack head is always off here, and the current
// prewarm-on-reset flag is passed on.
std::unique_ptr<StagedSlimModel> SlimmableWavenet::build(const std::vector<int>& channels) const
{
    std::vector<wavenet::LayerArrayParams> params = layer_array_params;
    std::vector<float> weights = full_weights;
    if (channels != full_channels) {
        params = slice_params(layer_array_params, channels);
        weights = slice_weights(layer_array_params, params, full_weights);
    }
    std::unique_ptr<DSP> condition;
    if (!condition_dsp_json.is_null())
        condition = load_model_from_json(condition_dsp_json);
    auto model = std::make_shared<wavenet::WaveNet>(in_channels, params, false, std::nullopt, std::move(weights),
                                                    std::move(condition), head_scale, expected_sample_rate);
    model->SetPrewarmOnReset(GetPrewarmOnReset());
    return std::make_unique<StagedSlimModel>(StagedSlimModel {std::move(model), channels});
}

void SlimmableWavenet::process(const float* const* input, float* const* output, int num_frames) noexcept
{
    // Takes whatever was published last, then runs it; the lock is never touched here.
    models.take()->model->process(input, output, num_frames);
}

void SlimmableWavenet::prewarm()
{
    std::lock_guard<std::mutex> lock(control_mutex);
    // The waiting model is prewarmed too, so a switch does not land on a cold model.
    models.current()->model->prewarm();
    if (const StagedSlimModel* waiting = models.waiting())
        waiting->model->prewarm();
}

void SlimmableWavenet::Reset(double sampleRate, int maxBufferSize)
{
    std::lock_guard<std::mutex> lock(control_mutex);
    // Recorded so models built later by SetSlimmableSize can be reset to the same rate and size.
    recorded_sample_rate = sampleRate;
    recorded_max_buffer_size = maxBufferSize;
    external_sample_rate = sampleRate;
    have_external_sample_rate = true;
    DSP::SetMaxBufferSize(maxBufferSize);
    models.current()->model->Reset(sampleRate, maxBufferSize);
    if (const StagedSlimModel* waiting = models.waiting())
        waiting->model->Reset(sampleRate, maxBufferSize);
}

void SlimmableWavenet::SetMaxBufferSize(int maxBufferSize)
{
    // A WaveNet sizes its condition model this way (Reset records the size for later switches).
    std::lock_guard<std::mutex> lock(control_mutex);
    DSP::SetMaxBufferSize(maxBufferSize);
    models.current()->model->SetMaxBufferSize(maxBufferSize);
    if (const StagedSlimModel* waiting = models.waiting())
        waiting->model->SetMaxBufferSize(maxBufferSize);
}

void SlimmableWavenet::SetPrewarmOnReset(bool flag)
{
    std::lock_guard<std::mutex> lock(control_mutex);
    DSP::SetPrewarmOnReset(flag);
    models.current()->model->SetPrewarmOnReset(flag);
    if (const StagedSlimModel* waiting = models.waiting())
        waiting->model->SetPrewarmOnReset(flag);
}

void SlimmableWavenet::SetSlimmableSize(double value)
{
    // Computed before the lock, because it only reads members fixed at construction. Example for
    // {4, 8, 16} (n = 3): 0.5 gives floor(1.5) = 1, so 8; 1.0 gives floor(3) = 3, clamped to 2, so
    // 16; -0.2 gives floor(-0.6) = -1, so 0 and 4.
    std::vector<int> channels = full_channels;
    for (std::size_t p = 0; p < per_array_allowed_channels.size(); ++p) {
        const std::vector<int>& list = per_array_allowed_channels[p];
        if (list.empty())
            continue;
        const double scaled = std::floor(value * static_cast<double>(list.size()));
        // Below 0 (or NaN) picks the smallest size rather than indexing before the list.
        const std::size_t index = scaled >= 0.0 ? static_cast<std::size_t>(std::min(scaled, 1e9)) : 0;
        channels[p] = list[std::min(list.size() - 1, index)];
    }

    std::lock_guard<std::mutex> lock(control_mutex);
    // The model the audio thread has moved away from; it lives until this call returns, so it is
    // freed on this thread.
    const std::unique_ptr<StagedSlimModel> replaced = models.collect();
    // Withdrawn first, so that the audio thread cannot move on while the choice is made.
    std::unique_ptr<StagedSlimModel> waiting = models.withdraw();
    // The audio thread already runs this size, so the withdrawn model is dropped and nothing new
    // is published.
    if (models.last_taken()->channels == channels)
        return;
    if (waiting && waiting->channels == channels) {
        models.publish(std::move(waiting));
        return;
    }
    std::unique_ptr<StagedSlimModel> next;
    try {
        next = build(channels);
        // Reset only once Reset has recorded a positive buffer size; before that, the new model
        // keeps its default state.
        if (recorded_max_buffer_size > 0)
            next->model->Reset(recorded_sample_rate, recorded_max_buffer_size);
    } catch (...) {
        // A size that cannot be built leaves the waiting model as it was.
        models.publish(std::move(waiting));
        throw;
    }
    models.publish(std::move(next));
}

// Each list of n sizes changes its index at i/n for i = 1..n-1, matching the floor in
// SetSlimmableSize. For lists of length 3 and 2 this gives 1/3, 1/2 and 2/3. Equal values from
// different lists, such as 0.5 from lengths 2 and 4, collapse to one entry after sort and unique.
std::vector<double> SlimmableWavenet::GetSlimmableBreakpoints()
{
    std::vector<double> breakpoints;
    for (const std::vector<int>& list : per_array_allowed_channels)
        for (std::size_t i = 1; i < list.size(); ++i)
            breakpoints.push_back(static_cast<double>(i) / static_cast<double>(list.size()));
    std::sort(breakpoints.begin(), breakpoints.end());
    breakpoints.erase(std::unique(breakpoints.begin(), breakpoints.end()), breakpoints.end());
    return breakpoints;
}

}  // namespace nam::slimmable_wavenet
