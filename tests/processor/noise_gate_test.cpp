// Noise gate: closed on silence, opening speed, hold then close, mismatched gain-stage blocks, block-size changes.
#include "processor/noise_gate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Every time setting on the trigger and every expected sample count below is scaled by this rate:
// for example, the 0.005 s open time comes to 240 samples.
constexpr double sampleRate = 48000.0;

// The processor's gate settings with a -80 dB threshold.
nam_dsp::Trigger productTrigger()
{
    nam_dsp::Trigger trigger;
    // The hold test below rebuilds a level follower from this same 0.01 s time, so it can predict
    // when silence drops below the threshold.
    trigger.setTime(0.01);
    trigger.setThreshold(-80.0);
    trigger.setRatio(0.1);
    trigger.setOpenTime(0.005);
    trigger.setHoldTime(0.01);
    trigger.setCloseTime(0.05);
    trigger.setSampleRate(sampleRate);
    return trigger;
}

// Runs a mono signal through the trigger in blocks and returns the reduction of every sample.
std::vector<double> reductionFor(nam_dsp::Trigger& trigger, const std::vector<float>& signal, int blockSize)
{
    std::vector<double> reduction;
    // The last block may be shorter than the others. For example, 4800 loud samples plus 48000
    // silent ones in blocks of 256 give 207 full blocks and a final block of 192 frames.
    for (size_t start = 0; start < signal.size(); start += static_cast<size_t>(blockSize)) {
        const int frames = static_cast<int>(std::min<size_t>(static_cast<size_t>(blockSize), signal.size() - start));
        const float* channel = signal.data() + start;
        // The trigger only measures; its output must equal its input sample for sample, and the
        // loop below checks this on every block.
        float** passed = trigger.process(&channel, 1, frames);
        for (int i = 0; i < frames; ++i)
            EXPECT_EQ(passed[0][i], channel[i]);
        // Only the first frames entries of the row belong to this block, so a short final block
        // copies no leftover values.
        const auto& row = trigger.gainReduction()[0];
        reduction.insert(reduction.end(), row.begin(), row.begin() + frames);
    }
    return reduction;
}

}  // namespace

TEST(NoiseGate, SilenceKeepsTheGateClosedAtTheDeepestReduction)
{
    nam_dsp::Trigger trigger = productTrigger();
    nam_dsp::Gain gain;
    // With the gain registered as a listener, the trigger hands it each new reduction. The gain
    // then applies the reduction left by the silence to a block it never measured.
    trigger.addGainListener(&gain);
    EXPECT_DOUBLE_EQ(trigger.maxGainReduction(), -160.0);

    const std::vector<float> silence(512, 0.0f);
    for (double r : reductionFor(trigger, silence, 128))
        ASSERT_DOUBLE_EQ(r, -160.0);

    std::vector<float> modelOutput(128, 0.5f);
    const float* channel = modelOutput.data();
    // The reduction is applied as power decibels: 10^(-160/10) = 1e-16, so each 0.5 sample comes
    // out as 5e-17.
    float** gated = gain.process(&channel, 1, 128);
    for (int i = 0; i < 128; ++i)
        ASSERT_FLOAT_EQ(gated[0][i], 0.5f * 1.0e-16f);
}

TEST(NoiseGate, OpensNoFasterThanTheOpenTimeAndReachesZero)
{
    nam_dsp::Trigger trigger = productTrigger();
    const std::vector<float> loud(4800, 1.0f);
    // This is 0.1 s of full-scale signal in 75 blocks of 64, far longer than the 240-sample open
    // time.
    const std::vector<double> reduction = reductionFor(trigger, loud, 64);

    size_t firstOpen = reduction.size();
    for (size_t i = 0; i < reduction.size(); ++i)
        if (reduction[i] == 0.0) {
            firstOpen = i;
            break;
        }
    ASSERT_LT(firstOpen, reduction.size()) << "the gate never opened fully";
    // Reaching index firstOpen takes firstOpen + 1 samples, and that must be at least 240.
    EXPECT_GE(static_cast<double>(firstOpen + 1), 0.005 * sampleRate);
    // Never more than one open step per sample.
    const double openStep = 160.0 / (0.005 * sampleRate);
    // Each step may be at most 160 / 240, about 0.667 dB per sample.
    for (size_t i = 1; i <= firstOpen; ++i)
        ASSERT_LE(reduction[i] - reduction[i - 1], openStep + 1e-9) << "sample " << i;
    for (size_t i = firstOpen; i < reduction.size(); ++i)
        ASSERT_EQ(reduction[i], 0.0) << "sample " << i;
}

TEST(NoiseGate, HoldsOpenForTheHoldTimeThenCloses)
{
    nam_dsp::Trigger trigger = productTrigger();
    std::vector<float> signal(4800, 1.0f);
    // Silence begins at sample 4800 and lasts one second.
    const size_t silenceStart = signal.size();
    signal.resize(signal.size() + 48000, 0.0f);
    const std::vector<double> reduction = reductionFor(trigger, signal, 256);

    // Naive level follower: the first silent sample whose level is below the threshold.
    const double alpha = std::pow(2.0, -1.0 / (0.01 * sampleRate));
    // The follower starts at the same 1e-12 floor the clamp enforces.
    double level = 1.0e-12;
    size_t belowThreshold = 0;
    for (size_t i = 0; i < signal.size(); ++i) {
        level = std::clamp(alpha * level + (1.0 - alpha) * signal[i] * signal[i], 1.0e-12, 1000.0);
        if (i >= silenceStart && 10.0 * std::log10(level) < -80.0) {
            belowThreshold = i;
            break;
        }
    }
    ASSERT_GT(belowThreshold, silenceStart);

    const auto holdSamples = static_cast<size_t>(0.01 * sampleRate);
    // The check starts 100 samples before the silence, while the gate is surely open. It ends two
    // samples short of the end of the 480-sample hold, and the later check looks two samples past
    // it. These margins let the naive follower differ from the trigger's own by a sample or two.
    for (size_t i = silenceStart - 100; i < belowThreshold + holdSamples - 2; ++i)
        ASSERT_EQ(reduction[i], 0.0) << "closed too early at sample " << i;
    EXPECT_LT(reduction[belowThreshold + holdSamples + 2], 0.0) << "still open after the hold time";

    // Closing must be no faster than -160 / 2400, about -0.0667 dB per sample.
    const double closeStep = -160.0 / (0.05 * sampleRate);
    for (size_t i = belowThreshold + holdSamples; i < reduction.size(); ++i)
        ASSERT_GE(reduction[i] - reduction[i - 1], closeStep - 1e-9) << "closed too fast at " << i;
    // After the hold and a 2400-sample close, one second of silence is long enough to end at the
    // deepest reduction.
    EXPECT_DOUBLE_EQ(reduction.back(), -160.0);
}

TEST(NoiseGate, BlockSizeChangeRefillsReductionButKeepsChannelState)
{
    nam_dsp::Trigger trigger = productTrigger();
    reductionFor(trigger, std::vector<float>(2560, 1.0f), 64);
    ASSERT_EQ(trigger.gainReduction()[0].back(), 0.0);

    // Only the reduction buffers are resized and refilled with -160. The trigger's measured level
    // and hold stay as they were.
    trigger.prepareBuffers(1, 32);
    ASSERT_EQ(trigger.gainReduction()[0].size(), 32u);
    for (double r : trigger.gainReduction()[0])
        EXPECT_DOUBLE_EQ(r, -160.0);

    // Still holding open: a loud block of the new size is not gated at all.
    for (double r : reductionFor(trigger, std::vector<float>(32, 1.0f), 32))
        EXPECT_EQ(r, 0.0);
}

TEST(NoiseGate, ThresholdAtZeroReducesQuietSignalsQuadratically)
{
    nam_dsp::Trigger trigger = productTrigger();
    trigger.setThreshold(0.0);
    // A steady -20 dB power signal settles at -ratio × 20² = -40 dB.
    const std::vector<float> quiet(48000, static_cast<float>(std::sqrt(0.01)));
    const std::vector<double> reduction = reductionFor(trigger, quiet, 512);
    EXPECT_NEAR(reduction.back(), -40.0, 0.05);
}

TEST(NoiseGate, GainStagePassesBlocksThatDoNotMatchTheReductionThroughUnchanged)
{
    struct Case {
        int reductionChannels, reductionFrames, channels, frames;
    };
    // The cases cover too few reduction channels, too many reduction frames, and no reduction at
    // all.
    const Case cases[] = {{1, 16, 2, 16}, {2, 16, 2, 8}, {0, 0, 1, 8}};
    for (const Case& c : cases) {
        nam_dsp::Gain gain;
        gain.setGainReduction(
            std::vector<std::vector<double>>(static_cast<size_t>(c.reductionChannels),
                                             std::vector<double>(static_cast<size_t>(c.reductionFrames), -60.0)));
        std::vector<float> samples(static_cast<size_t>(c.frames), 0.5f);
        std::vector<const float*> inputs(static_cast<size_t>(c.channels), samples.data());
        float** outputs = gain.process(inputs.data(), c.channels, c.frames);
        for (int channel = 0; channel < c.channels; ++channel)
            for (int i = 0; i < c.frames; ++i)
                ASSERT_EQ(outputs[channel][i], 0.5f) << c.reductionChannels << "x" << c.reductionFrames;
    }
}
