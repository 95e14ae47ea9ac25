#pragma once
// The model interface every architecture implements, and the sliding input
// history used by models that read past input samples (Linear, ConvNet).
#include <atomic>
#include <cstdint>
#include <vector>

namespace nam {

// Sets the calling thread's default prewarm-on-reset choice for the models it
// constructs, and restores the previous default when the scope ends.
class PrewarmOnResetScope {
public:
    explicit PrewarmOnResetScope(bool prewarm_on_reset);
    ~PrewarmOnResetScope();
    PrewarmOnResetScope(const PrewarmOnResetScope&) = delete;
    PrewarmOnResetScope& operator=(const PrewarmOnResetScope&) = delete;

private:
    bool previous;
};

// The calling thread's current default (true unless a scope changed it).
bool thread_prewarm_on_reset_default();

// A playable model: audio in, audio out, block by block.
// Audio is channel-major at this boundary: one pointer per channel, each to
// num_frames contiguous floats. Reset and process run on one thread at a time
// (the audio thread); only prewarm_on_reset may be changed from another thread.
//
// The block contract, for every model and every stage built from them:
// process() takes at most the max buffer size given to Reset (or
// SetMaxBufferSize), which must have run first; a caller with a longer block
// splits it into pieces of at most that size. Within the contract, process()
// allocates nothing, frees nothing, throws nothing and waits for nothing, so it
// is safe on the audio thread; it is noexcept in every model. Breaking it is a
// programming error, checked by assertions in debug builds only. Reset and
// SetMaxBufferSize allocate and may throw: they belong off the audio thread.
class DSP {
public:
    DSP(int in_channels, int out_channels, double expected_sample_rate);
    virtual ~DSP() = default;
    DSP(const DSP&) = delete;
    DSP& operator=(const DSP&) = delete;

    // Pushes at least PrewarmSamples() samples of silence through process,
    // in whole blocks of max_buffer_size frames. Allocates its silence buffers.
    virtual void prewarm();
    // Input and output must not overlap; num_frames follows the block contract
    // above. The base copies the shared channels and zeroes the remaining outputs.
    virtual void process(const float* const* input, float* const* output, int num_frames) noexcept;
    virtual bool ResamplesInternally() const { return false; }
    virtual int PrewarmSamples() { return 0; }
    // Stores the host's rate, sizes storage, then prewarms when prewarm_on_reset is set.
    virtual void Reset(double sampleRate, int maxBufferSize);
    virtual void SetPrewarmOnReset(bool flag);
    virtual void SetMaxBufferSize(int maxBufferSize);

    bool GetPrewarmOnReset() const;
    // Reset with prewarm forced on; the previous flag is restored even if Reset throws.
    void ResetAndPrewarm(double sampleRate, int maxBufferSize);

    bool HasLoudness() const { return has_loudness; }
    double GetLoudness() const;
    void SetLoudness(double value);
    bool HasInputLevel() const { return has_input_level; }
    double GetInputLevel() const { return input_level; }
    void SetInputLevel(double value);
    bool HasOutputLevel() const { return has_output_level; }
    double GetOutputLevel() const { return output_level; }
    void SetOutputLevel(double value);

    double GetExpectedSampleRate() const { return expected_sample_rate; }
    bool HasExternalSampleRate() const { return have_external_sample_rate; }
    double GetExternalSampleRate() const { return external_sample_rate; }
    int NumInputChannels() const { return in_channels; }
    int NumOutputChannels() const { return out_channels; }
    int GetMaxBufferSize() const { return max_buffer_size; }

protected:
    bool has_loudness = false;
    double loudness = 0.0;
    double expected_sample_rate;
    bool have_external_sample_rate = false;
    double external_sample_rate = -1.0;
    int max_buffer_size = 0;
    std::atomic<bool> prewarm_on_reset;
    int in_channels;
    int out_channels;
    bool has_input_level = false;
    float input_level = 0.0f;
    bool has_output_level = false;
    float output_level = 0.0f;
};

// A model that reads its input through a per-channel history of at least
// receptive_field past samples. The history grows (power of two, 32 blocks of
// headroom) only on the first block longer than all earlier ones; outputs are
// resized per block. To keep the block contract, a derived model sizes both for
// its max buffer size in SetMaxBufferSize, so that neither ever grows in process.
class Buffer : public DSP {
public:
    Buffer(int in_channels, int out_channels, int receptive_field, double expected_sample_rate);

    virtual void update_buffers(const float* const* input, int num_frames);
    virtual void rewind_buffers();

    void set_receptive_field(int rf);
    void set_receptive_field(int rf, int64_t input_buffer_size);
    void reset_input_buffer();
    void advance_input_buffer(int num_frames);

protected:
    int receptive_field = 0;
    int64_t input_buffer_offset = 0;
    std::vector<std::vector<float>> input_buffers;
    std::vector<std::vector<float>> outputs;
};

}  // namespace nam
