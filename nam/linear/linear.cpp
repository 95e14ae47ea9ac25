/*
 * Builds and runs the finite-impulse-response model. The constructor checks the layout inside the
 * Buffer base initializer, splits the flat weights into source responses and biases, and maps
 * channels to lanes of (input, response, output). configure installs responses: the constructor
 * passes the source ones, Reset passes them resampled, and SetMaxBufferSize passes the ones in
 * use. process starts each output at its bias, then each lane adds its convolution.
 */
#include "nam/linear/linear.h"

#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "nam/linear/resample.h"
#include "nam/loading/config_values.h"

namespace nam {

namespace {

using linear::LinearImplementation;

// Exclusive bound on the history length 32 x max buffer size + response length; the check runs in
// 64 bits, so the product cannot overflow int.
constexpr std::int64_t kHistoryLimit = std::int64_t {1} << 31;
// Resampling lengthens a response by the ratio of the rates: a few thousand taps stated at a few
// hertz would become tens of millions at the processing rate, and the audio thread would spend
// most of each block convolving them. Beyond the longest history any model may keep, the tail is
// dropped.
constexpr int kMaxResampledLength = static_cast<int>(kMaxReceptiveField);
// Example: a 4096-frame maximum buffer and 1000 taps give set_receptive_field 32 * 4096 + 1000 =
// 132072.
constexpr std::int64_t kHistoryBlocks = 32;
// "auto" convolves responses of up to this many taps directly, longer ones in partitions.
constexpr int kMaxAutoDirectTaps = 1024;

// NaN, infinities, zero and the unknown-rate marker -1 all fail.
bool is_positive_rate(double rate)
{
    return std::isfinite(rate) && rate > 0.0;
}

// An explicit choice holds at any length; Auto gives Direct at 1024 taps and the partitioned FFT
// at 1025.
LinearImplementation choose_implementation(LinearImplementation requested, int length)
{
    if (requested != LinearImplementation::Auto)
        return requested;
    return length <= kMaxAutoDirectTaps ? LinearImplementation::Direct : LinearImplementation::PartitionedFft;
}

// Tap 0 ends up last, so convolve_direct can take one dot product against a history window running
// oldest to newest.
std::vector<std::vector<float>> reversed(const std::vector<std::vector<float>>& responses)
{
    std::vector<std::vector<float>> result = responses;
    for (std::vector<float>& response : result)
        std::reverse(response.begin(), response.end());
    return result;
}

// Checks the layout and the weight count before the Buffer base allocates its input history
// (32 x receptive_field floats per input), and returns the receptive field.
int checked_receptive_field(int in_channels, int out_channels, int receptive_field, bool bias, std::size_t weights)
{
    if (in_channels < 1 || in_channels > kMaxChannels || out_channels < 1 || out_channels > kMaxChannels)
        throw std::runtime_error("Linear: channel counts must be from 1 to " + std::to_string(kMaxChannels) + " (got " +
                                 std::to_string(in_channels) + " in, " + std::to_string(out_channels) + " out)");
    if (!(in_channels == out_channels || in_channels == 1 || out_channels == 1))
        throw std::runtime_error("Linear requires equal channel counts or one input/output channel");
    const bool per_output_bias = in_channels == 1 && out_channels > 1;
    // Example: in 1, out 2 with bias needs 2 responses and 2 biases, so 2 * receptive_field + 2
    // weights; in 2, out 1 needs 2 responses and 1 bias; in 2, out 2 needs 1 response and 1 bias.
    const int response_count = in_channels == out_channels ? 1 : std::max(in_channels, out_channels);
    const int bias_count = bias ? (per_output_bias ? out_channels : 1) : 0;
    if (receptive_field < 0 ||
        static_cast<std::int64_t>(weights) != static_cast<std::int64_t>(response_count) * receptive_field + bias_count)
        throw std::runtime_error("Linear parameter count does not match impulse responses and output biases");
    return receptive_field;
}

}  // namespace

Linear::Linear(int in_channels, int out_channels, int receptive_field, bool bias, const std::vector<float>& weights,
               LinearImplementation implementation, double expected_sample_rate)
    : Buffer(in_channels, out_channels,
             checked_receptive_field(in_channels, out_channels, receptive_field, bias, weights.size()),
             expected_sample_rate),
      requested_implementation(implementation),
      wide_spectra(wide_kernels::in_use())
{
    const bool per_output_bias = in_channels == 1 && out_channels > 1;
    const int response_count = in_channels == out_channels ? 1 : std::max(in_channels, out_channels);

    for (int r = 0; r < response_count; ++r) {
        const auto first = weights.begin() + static_cast<std::ptrdiff_t>(r) * receptive_field;
        source_irs.emplace_back(first, first + receptive_field);
    }
    biases.assign(static_cast<std::size_t>(out_channels), 0.0f);
    const std::size_t bias_start = static_cast<std::size_t>(response_count) * receptive_field;
    // Without per-output biases every output copies the single bias at bias_start; with bias off
    // all stay 0.
    for (int o = 0; o < out_channels && bias; ++o)
        biases[o] = weights[bias_start + (per_output_bias ? o : 0)];

    // Each index is pinned to 0 on a one-channel side: in 1, out 2 gives {0,0,0},{0,1,1}; in 2,
    // out 1 gives {0,0,0},{1,1,0}, both adding into output 0; in 2, out 2 gives {0,0,0},{1,0,1}.
    for (int k = 0; k < std::max(in_channels, out_channels); ++k)
        lanes.push_back({in_channels == 1 ? 0 : k, response_count == 1 ? 0 : k, out_channels == 1 ? 0 : k});

    // Maximum buffer size 0 until Reset or SetMaxBufferSize gives a real one.
    configure(source_irs, 0);
}

bool Linear::ResamplesInternally() const
{
    return is_positive_rate(expected_sample_rate);
}

void Linear::Reset(double sampleRate, int maxBufferSize)
{
    if (!is_positive_rate(sampleRate))
        throw std::invalid_argument("Linear processing sample rate must be finite and positive");
    if (expected_sample_rate != -1.0 && !is_positive_rate(expected_sample_rate))
        throw std::invalid_argument("Linear training sample rate must be finite and positive, or unknown (-1)");
    if (maxBufferSize < 0)
        throw std::invalid_argument("Linear maximum buffer size must be non-negative");

    // Starting from the source responses each time keeps repeated Resets from resampling an
    // already resampled response.
    std::vector<std::vector<float>> responses = source_irs;
    if (expected_sample_rate != sampleRate && expected_sample_rate != -1.0)
        for (std::vector<float>& response : responses)
            response =
                linear::resample_impulse_response(response, expected_sample_rate, sampleRate, kMaxResampledLength);
    configure(std::move(responses), maxBufferSize);

    // Recorded only after configure succeeds, so a Reset that throws keeps the old rate.
    external_sample_rate = sampleRate;
    have_external_sample_rate = true;
    if (GetPrewarmOnReset())
        prewarm();
}

void Linear::SetMaxBufferSize(int maxBufferSize)
{
    // The responses in use are already at the last Reset's rate, so that rate is kept.
    configure(irs, maxBufferSize);
}

void Linear::configure(std::vector<std::vector<float>> responses, int maxBufferSize)
{
    const int length = static_cast<int>(responses.front().size());
    if (maxBufferSize < 0 || kHistoryBlocks * maxBufferSize + length >= kHistoryLimit)
        throw std::length_error("Linear input buffer is too large");

    const LinearImplementation implementation = choose_implementation(requested_implementation, length);
    std::vector<std::unique_ptr<convolution::PartitionedConvolver>> new_convolvers;
    if (implementation == LinearImplementation::PartitionedFft)
        for (const Lane& lane : lanes)
            new_convolvers.push_back(std::make_unique<convolution::PartitionedConvolver>(responses[lane.response],
                                                                                         maxBufferSize, wide_spectra));
    std::vector<std::vector<float>> new_reversed = reversed(responses);

    irs = std::move(responses);
    reversed_irs = std::move(new_reversed);
    convolvers = std::move(new_convolvers);
    active_implementation = implementation;
    DSP::SetMaxBufferSize(maxBufferSize);
    set_receptive_field(length, kHistoryBlocks * maxBufferSize + length);
    for (std::vector<float>& channel : outputs)
        channel.reserve(static_cast<std::size_t>(maxBufferSize));
}

void Linear::process(const float* const* input, float* const* output, int num_frames) noexcept
{
    // Returns before touching the history; the outputs are left unwritten.
    if (num_frames <= 0)
        return;
    update_buffers(input, num_frames);
    // Both paths add into the outputs, so lanes sharing output 0 accumulate on top of one bias.
    for (int o = 0; o < out_channels; ++o)
        std::fill(output[o], output[o] + num_frames, biases[o]);
    if (active_implementation == LinearImplementation::PartitionedFft) {
        for (std::size_t k = 0; k < lanes.size(); ++k)
            convolvers[k]->process_adding(input[lanes[k].input], output[lanes[k].output], num_frames);
    } else {
        convolve_direct(output, num_frames);
    }
    advance_input_buffer(num_frames);
}

void Linear::convolve_direct(float* const* output, int num_frames)
{
    const int length = receptive_field;
    // A zero-tap response adds nothing; the outputs keep the bias.
    if (length == 0)
        return;
    for (const Lane& lane : lanes) {
        // Example with 3 taps: reversed [h2, h1, h0] against window [x(t-2), x(t-1), x(t)] gives
        // h2 x(t-2) + h1 x(t-1) + h0 x(t).
        const Eigen::Map<const Eigen::VectorXf> response(reversed_irs[lane.response].data(), length);
        // History index offset + t holds the current sample; the window ends there.
        const float* history = input_buffers[lane.input].data() + input_buffer_offset - (length - 1);
        float* destination = output[lane.output];
        for (int t = 0; t < num_frames; ++t)
            destination[t] += response.dot(Eigen::Map<const Eigen::VectorXf>(history + t, length));
    }
}

}  // namespace nam
