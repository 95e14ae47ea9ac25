/*
 * Implements the base model and the input-history base. Each thread has its own prewarm-on-reset
 * default, and each DSP copies that default once, at construction. Reset() stores the host rate,
 * then sizes storage through the virtual SetMaxBufferSize, then may prewarm() by running silence
 * through the virtual process(). Buffer keeps, for each channel, a vector in which the
 * receptive_field samples just before input_buffer_offset are past input. update_buffers() places
 * each new block at that offset, first rewinding the history when the block would not fit.
 */
#include "nam/model/dsp.h"

#include <algorithm>
#include <stdexcept>

namespace nam {

namespace {
// thread_local, so a scope on one thread never changes the default seen by models built on another
// thread.
thread_local bool prewarm_on_reset_default = true;
}

PrewarmOnResetScope::PrewarmOnResetScope(bool prewarm_on_reset)
    : previous(prewarm_on_reset_default)
{
    // The destructor restores the saved value, so nested scopes unwind in reverse order.
    prewarm_on_reset_default = prewarm_on_reset;
}

PrewarmOnResetScope::~PrewarmOnResetScope()
{
    prewarm_on_reset_default = previous;
}

bool thread_prewarm_on_reset_default()
{
    return prewarm_on_reset_default;
}

DSP::DSP(int in_channels_, int out_channels_, double expected_sample_rate_)
    : expected_sample_rate(expected_sample_rate_),
      prewarm_on_reset(prewarm_on_reset_default),
      in_channels(in_channels_),
      out_channels(out_channels_)
{
    if (in_channels <= 0 || out_channels <= 0)
        throw std::runtime_error("Channel counts must be positive");
}

void DSP::prewarm()
{
    // The call is virtual, so a derived model sizes its own storage before the silence is
    // processed.
    if (max_buffer_size == 0)
        SetMaxBufferSize(4096);
    const int samples = PrewarmSamples();
    if (samples < 1)
        return;
    // Keeps the block at least one frame long when a negative size was stored, so the loop below
    // still advances.
    const int block = std::max(max_buffer_size, 1);

    std::vector<std::vector<float>> inputs(in_channels, std::vector<float>(block, 0.0f));
    std::vector<std::vector<float>> outputs(out_channels, std::vector<float>(block, 0.0f));
    std::vector<const float*> input_pointers;
    std::vector<float*> output_pointers;
    for (auto& channel : inputs)
        input_pointers.push_back(channel.data());
    for (auto& channel : outputs)
        output_pointers.push_back(channel.data());

    // Whole blocks only: a model sees the same block length it will see live.
    for (int64_t processed = 0; processed < samples; processed += block)
        process(input_pointers.data(), output_pointers.data(), block);
}

void DSP::process(const float* const* input, float* const* output, int num_frames) noexcept
{
    // With 1 input and 2 outputs, output 0 copies input 0 and output 1 is zero-filled.
    const int shared = std::min(in_channels, out_channels);
    for (int c = 0; c < shared; ++c)
        std::copy(input[c], input[c] + num_frames, output[c]);
    for (int c = shared; c < out_channels; ++c)
        std::fill(output[c], output[c] + num_frames, 0.0f);
}

void DSP::Reset(double sampleRate, int maxBufferSize)
{
    external_sample_rate = sampleRate;
    have_external_sample_rate = true;
    // Sizing comes before the prewarm because prewarm() reads max_buffer_size.
    SetMaxBufferSize(maxBufferSize);
    if (GetPrewarmOnReset())
        prewarm();
}

void DSP::SetPrewarmOnReset(bool flag)
{
    // Release/acquire ordering, because this flag is the one value another thread may change.
    prewarm_on_reset.store(flag, std::memory_order_release);
}

bool DSP::GetPrewarmOnReset() const
{
    return prewarm_on_reset.load(std::memory_order_acquire);
}

void DSP::SetMaxBufferSize(int maxBufferSize)
{
    max_buffer_size = maxBufferSize;
}

void DSP::ResetAndPrewarm(double sampleRate, int maxBufferSize)
{
    const bool remembered = GetPrewarmOnReset();
    SetPrewarmOnReset(true);
    try {
        Reset(sampleRate, maxBufferSize);
    } catch (...) {
        SetPrewarmOnReset(remembered);
        throw;
    }
    SetPrewarmOnReset(remembered);
}

double DSP::GetLoudness() const
{
    if (!has_loudness)
        throw std::runtime_error("Asked for loudness of a model that doesn't know how loud it is!");
    return loudness;
}

void DSP::SetLoudness(double value)
{
    loudness = value;
    has_loudness = true;
}

void DSP::SetInputLevel(double value)
{
    input_level = static_cast<float>(value);
    has_input_level = true;
}

void DSP::SetOutputLevel(double value)
{
    output_level = static_cast<float>(value);
    has_output_level = true;
}

Buffer::Buffer(int in_channels_, int out_channels_, int receptive_field_, double expected_sample_rate_)
    : DSP(in_channels_, out_channels_, expected_sample_rate_)
{
    set_receptive_field(receptive_field_);
}

void Buffer::set_receptive_field(int rf)
{
    // The default history holds 32 receptive fields.
    set_receptive_field(rf, 32 * static_cast<int64_t>(rf));
}

void Buffer::set_receptive_field(int rf, int64_t input_buffer_size)
{
    receptive_field = rf;
    input_buffers.resize(in_channels);
    for (auto& history : input_buffers)
        history.assign(static_cast<size_t>(input_buffer_size), 0.0f);
    outputs.resize(out_channels);
    // Starting at rf leaves rf zeroed samples before the first block to read as past input.
    input_buffer_offset = rf;
}

void Buffer::update_buffers(const float* const* input, int num_frames)
{
    // For example, with rf 100 and a block of 512, need is 16484, so length doubles up to 32768.
    // Growing refills the history with zeros.
    const int64_t need = receptive_field + 32 * static_cast<int64_t>(num_frames);
    for (auto& history : input_buffers) {
        if (static_cast<int64_t>(history.size()) >= need)
            continue;
        int64_t length = 2;
        while (length < need)
            length *= 2;
        history.assign(static_cast<size_t>(length), 0.0f);
    }

    // Only channel 0 is checked, because every channel's history always has the same size; the
    // constructor guarantees at least one channel.
    if (input_buffer_offset + num_frames > static_cast<int64_t>(input_buffers[0].size()))
        rewind_buffers();

    for (int c = 0; c < in_channels; ++c)
        std::copy(input[c], input[c] + num_frames, input_buffers[c].begin() + input_buffer_offset);

    for (auto& channel : outputs)
        channel.assign(static_cast<size_t>(num_frames), 0.0f);
}

void Buffer::rewind_buffers()
{
    for (auto& history : input_buffers) {
        const auto end = history.begin() + input_buffer_offset;
        // The destination comes before the source, so a forward copy is correct even when the two
        // ranges overlap.
        std::copy(end - receptive_field, end, history.begin());
    }
    input_buffer_offset = receptive_field;
}

void Buffer::reset_input_buffer()
{
    // Moves only the offset; the stored samples stay as they are.
    input_buffer_offset = receptive_field;
}

void Buffer::advance_input_buffer(int num_frames)
{
    input_buffer_offset += num_frames;
}

}  // namespace nam
