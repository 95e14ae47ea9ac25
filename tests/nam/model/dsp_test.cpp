// Checks the model base (channels, reset, prewarm, metadata) and the sliding input history.
#include "nam/model/dsp.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Records what prewarm pushes through it.
class CountingModel : public nam::DSP {
public:
    // A one-in, one-out model at 48000 Hz whose prewarm length is set by the test.
    CountingModel(int prewarmSamples_)
        : nam::DSP(1, 1, 48000.0),
          prewarm_samples(prewarmSamples_)
    { }

    int PrewarmSamples() override { return prewarm_samples; }
    // Records each block length that prewarm asks for, then lets the base class copy input to
    // output.
    void process(const float* const* input, float* const* output, int num_frames) noexcept override
    {
        blocks.push_back(num_frames);
        nam::DSP::process(input, output, num_frames);
    }
    // Can be made to fail, so a test can check that state changed around the sizing call is put
    // back.
    void SetMaxBufferSize(int maxBufferSize) override
    {
        if (fail_sizing)
            throw std::runtime_error("sizing failed");
        nam::DSP::SetMaxBufferSize(maxBufferSize);
    }

    int prewarm_samples;
    bool fail_sizing = false;
    std::vector<int> blocks;
};

TEST(DSP, RejectsNonPositiveChannelCounts)
{
    // Zero or negative counts on either side are refused.
    for (const auto& [in, out] : {std::pair {0, 1}, std::pair {1, 0}, std::pair {-2, 1}}) {
        try {
            nam::DSP model(in, out, 48000.0);
            ADD_FAILURE() << in << " -> " << out << " accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Channel counts must be positive");
        }
    }
}

TEST(DSP, BaseProcessCopiesSharedChannelsAndZeroesTheRest)
{
    const float input0[3] = {1.0f, 2.0f, 3.0f};
    const float input1[3] = {4.0f, 5.0f, 6.0f};
    // The outputs start at 9, so both the copying and the zeroing are visible.
    float output0[3] = {9.0f, 9.0f, 9.0f};
    float output1[3] = {9.0f, 9.0f, 9.0f};

    nam::DSP mono_to_stereo(1, 2, -1.0);
    const float* mono_in[] = {input0};
    float* stereo_out[] = {output0, output1};
    mono_to_stereo.process(mono_in, stereo_out, 3);
    EXPECT_EQ(std::vector<float>(output0, output0 + 3), std::vector<float>(input0, input0 + 3));
    // The output channel with no matching input is zeroed.
    EXPECT_EQ(std::vector<float>(output1, output1 + 3), std::vector<float>(3, 0.0f));

    nam::DSP stereo_to_mono(2, 1, -1.0);
    const float* stereo_in[] = {input0, input1};
    // This reuses output1. Only the first input reaches the single output; the second is dropped.
    float* mono_out[] = {output1};
    stereo_to_mono.process(stereo_in, mono_out, 3);
    EXPECT_EQ(std::vector<float>(output1, output1 + 3), std::vector<float>(input0, input0 + 3));
}

TEST(DSP, PrewarmRunsWholeBlocksOfAtLeastPrewarmSamples)
{
    CountingModel unsized(5000);
    unsized.prewarm();
    // With no buffer size set, prewarm picks 4096 and runs whole blocks until it reaches at least
    // 5000 samples. One block gives only 4096, so two run, 8192 in all.
    EXPECT_EQ(unsized.GetMaxBufferSize(), 4096);
    EXPECT_EQ(unsized.blocks, (std::vector<int> {4096, 4096}));

    CountingModel sized(300);
    sized.SetMaxBufferSize(128);
    sized.prewarm();
    // With 128-sample blocks, 300 samples take three blocks, since two give only 256.
    EXPECT_EQ(sized.blocks, (std::vector<int> {128, 128, 128}));

    CountingModel none(0);
    none.prewarm();
    // A prewarm length of 0 runs no block at all.
    EXPECT_TRUE(none.blocks.empty());
}

TEST(DSP, ResetPrewarmsOnlyWhenAskedAndResetAndPrewarmRestoresTheFlag)
{
    CountingModel model(10);
    model.SetPrewarmOnReset(false);
    // With the flag off, Reset still records the external rate and the buffer size but runs
    // nothing.
    model.Reset(44100.0, 64);
    EXPECT_TRUE(model.blocks.empty());
    EXPECT_TRUE(model.HasExternalSampleRate());
    EXPECT_EQ(model.GetExternalSampleRate(), 44100.0);
    EXPECT_EQ(model.GetMaxBufferSize(), 64);

    model.ResetAndPrewarm(48000.0, 32);
    // ResetAndPrewarm prewarms regardless of the flag: the 10 samples fit in one 32-sample block.
    // Afterwards the flag reads false again.
    EXPECT_EQ(model.blocks, (std::vector<int> {32}));
    EXPECT_FALSE(model.GetPrewarmOnReset());

    model.fail_sizing = true;
    // Even when sizing throws, the flag ends as it was before the call.
    EXPECT_THROW(model.ResetAndPrewarm(48000.0, 32), std::runtime_error);
    EXPECT_FALSE(model.GetPrewarmOnReset());
}

TEST(DSP, PrewarmFlagFollowsTheConstructingThreadsDefault)
{
    // A model takes the default of the thread that constructs it, which is true unless a scope
    // sets it otherwise.
    EXPECT_TRUE(nam::DSP(1, 1, -1.0).GetPrewarmOnReset());
    {
        nam::PrewarmOnResetScope off(false);
        EXPECT_FALSE(nam::DSP(1, 1, -1.0).GetPrewarmOnReset());
        {
            // A nested scope overrides the outer one and restores the outer value when it ends.
            nam::PrewarmOnResetScope on(true);
            EXPECT_TRUE(nam::DSP(1, 1, -1.0).GetPrewarmOnReset());
        }
        EXPECT_FALSE(nam::DSP(1, 1, -1.0).GetPrewarmOnReset());
        // Another thread keeps its own default.
        bool other_thread_flag = false;
        // The thread is joined before the flag is read, so its write is visible here.
        std::thread([&] { other_thread_flag = nam::DSP(1, 1, -1.0).GetPrewarmOnReset(); }).join();
        EXPECT_TRUE(other_thread_flag);
    }
    // Once every scope has ended, the thread's default is true again.
    EXPECT_TRUE(nam::thread_prewarm_on_reset_default());
}

TEST(DSP, LoudnessAndLevels)
{
    nam::DSP model(1, 1, 48000.0);
    EXPECT_FALSE(model.HasLoudness());
    // Asking for an unknown loudness throws rather than returning a value.
    try {
        model.GetLoudness();
        ADD_FAILURE() << "loudness returned without being known";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Asked for loudness of a model that doesn't know how loud it is!");
    }
    model.SetLoudness(-18.25);
    EXPECT_TRUE(model.HasLoudness());
    EXPECT_EQ(model.GetLoudness(), -18.25);

    EXPECT_FALSE(model.HasInputLevel());
    EXPECT_FALSE(model.HasOutputLevel());
    // 0.1 and 12.3 are not exact in float, so what comes back is the nearest float widened to
    // double, not the double literal.
    model.SetInputLevel(0.1);
    model.SetOutputLevel(12.3);
    EXPECT_TRUE(model.HasInputLevel());
    EXPECT_TRUE(model.HasOutputLevel());
    // Levels are kept as float.
    EXPECT_EQ(model.GetInputLevel(), static_cast<double>(0.1f));
    EXPECT_EQ(model.GetOutputLevel(), static_cast<double>(12.3f));
    EXPECT_EQ(model.GetExpectedSampleRate(), 48000.0);
}

// Outputs its input delayed by the receptive field, read from the history.
class DelayModel : public nam::Buffer {
public:
    // The receptive field is the delay, so the history keeps that many samples before the current
    // block.
    explicit DelayModel(int delay)
        : nam::Buffer(1, 1, delay, 48000.0)
    { }

    void process(const float* const* input, float* const* output, int num_frames) noexcept override
    {
        // The block is appended after the history first, so the reads below can reach both old and
        // new samples. The advance after the reads moves the offset past this block for the next
        // call.
        update_buffers(input, num_frames);
        for (int t = 0; t < num_frames; ++t)
            outputs[0][t] = input_buffers[0][input_buffer_offset + t - receptive_field];
        std::copy(outputs[0].begin(), outputs[0].end(), output[0]);
        advance_input_buffer(num_frames);
    }
    void rewind_buffers() override
    {
        // Counts rewinds so a test can prove the history was moved during a run.
        ++rewinds;
        nam::Buffer::rewind_buffers();
    }

    int rewinds = 0;
};

TEST(Buffer, StartsWithSilenceAsLongAsTheReceptiveField)
{
    DelayModel model(100);
    std::vector<float> block(128, 0.5f);
    std::vector<float> out(128);
    const float* in[] = {block.data()};
    float* outs[] = {out.data()};
    // The history starts as silence, so the first 100 outputs are 0 and the rest echo the input's
    // 0.5 from 100 frames earlier.
    model.process(in, outs, 128);
    for (int t = 0; t < 128; ++t)
        ASSERT_EQ(out[static_cast<std::size_t>(t)], t < 100 ? 0.0f : 0.5f) << t;
}

TEST(Buffer, HistorySurvivesRewindsAcrossBlocksOfVaryingLength)
{
    const int delay = 37;
    DelayModel model(delay);
    std::mt19937 generator(3);
    std::uniform_real_distribution<float> values(-1.0f, 1.0f);

    // The longest block comes first, so the history never grows afterwards.
    const int lengths[] = {64, 1, 7, 64, 33, 5};
    std::vector<float> stream;
    std::vector<float> produced;
    for (int i = 0; i < 400; ++i) {
        // One cycle of the six lengths is 174 frames; 66 full cycles plus 64, 1, 7 and 64 give
        // 11620 frames over the 400 blocks.
        const int length = lengths[i % 6];
        std::vector<float> block(length);
        for (auto& v : block)
            v = values(generator);
        std::vector<float> out(length);
        const float* in[] = {block.data()};
        float* outs[] = {out.data()};
        model.process(in, outs, length);
        stream.insert(stream.end(), block.begin(), block.end());
        produced.insert(produced.end(), out.begin(), out.end());
    }
    // At least two rewinds mean the history was moved back more than once, so the check below
    // covers reads across rewinds.
    ASSERT_GE(model.rewinds, 2);
    for (std::size_t t = 0; t < produced.size(); ++t) {
        // Output t must equal input t - 37, with zeros for the first 37 frames.
        const float expected = t < static_cast<std::size_t>(delay) ? 0.0f : stream[t - delay];
        ASSERT_EQ(produced[t], expected) << "frame " << t;
    }
}

}  // namespace
