// Tone filters: transparent at 0 dB, measured responses against known values, Nyquist guard,
// types without coefficients, and the three-band bank.
#include "processor/filter_bank.h"
#include "processor/filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace ZelvoDSP;

namespace {

constexpr double sampleRate = 48000.0;

// Steady-state gain in dB of a filter for a sine at the given frequency (DC for 0 Hz).
template <typename Process> double measuredGainDb(Process&& process, double frequency)
{
    // The first second lets the filter's transient die away, and only the second second is summed;
    // at 1000 Hz that window holds exactly 1000 periods.
    const int settle = 48000;
    const int measure = 48000;
    double inputPower = 0.0, outputPower = 0.0;
    for (int n = 0; n < settle + measure; ++n) {
        // For 0 Hz the input is a constant 1, so the ratio measured is the gain at DC.
        const double x = frequency == 0.0 ? 1.0 : std::sin(2.0 * std::numbers::pi * frequency * n / sampleRate);
        const double y = process(static_cast<float>(x));
        if (n >= settle) {
            inputPower += x * x;
            outputPower += y * y;
        }
    }
    // Power ratio in decibels: an output power 100 times the input's gives 10·log10(100) = 20 dB,
    // the low shelf's boost below.
    return 10.0 * std::log10(outputPower / inputPower);
}

}  // namespace

TEST(ToneFilters, ZeroDecibelShelvesAndPeaksAreTransparent)
{
    // A 0 dB setting should leave each type flat, which is checked on the coefficients rather than
    // by measuring.
    for (int type : {LowShelf, HighShelf, Peaking})
        for (float frequency : {150.0f, 425.0f, 1800.0f, 12000.0f}) {
            SecondOrderFilter filter;
            filter.setParameters(type, frequency, 0.707f, 0.0f, sampleRate);
            const auto k = filter.coefficients();
            // With b0 at 1 and b1, b2 equal to a1, a2 (the leading denominator coefficient taken
            // as 1), numerator and denominator of the transfer function cancel to exactly 1 at
            // every frequency.
            EXPECT_NEAR(k.b0, 1.0f, 1e-6f) << type << " " << frequency;
            EXPECT_NEAR(k.b1, k.a1, 1e-6f) << type << " " << frequency;
            EXPECT_NEAR(k.b2, k.a2, 1e-6f) << type << " " << frequency;
        }
}

TEST(ToneFilters, MeasuredResponsesMatchTheirDesign)
{
    SecondOrderFilter lowShelf;
    lowShelf.setParameters(LowShelf, 150.0f, 0.707f, 20.0f, sampleRate);
    // A +20 dB low shelf at 150 Hz gives its full boost at DC and comes back near 0 dB at 15 kHz,
    // far above the corner.
    EXPECT_NEAR(measuredGainDb([&](float x) { return lowShelf.process(x); }, 0.0), 20.0, 0.01);
    lowShelf.setParameters(LowShelf, 150.0f, 0.707f, 20.0f, sampleRate);
    EXPECT_NEAR(measuredGainDb([&](float x) { return lowShelf.process(x); }, 15000.0), 0.0, 0.05);

    SecondOrderFilter highShelf;
    highShelf.setParameters(HighShelf, 1800.0f, 0.707f, -12.0f, sampleRate);
    EXPECT_NEAR(measuredGainDb([&](float x) { return highShelf.process(x); }, 20000.0), -12.0, 0.1);

    SecondOrderFilter peak;
    peak.setParameters(Peaking, 425.0f, 1.5f, -10.0f, sampleRate);
    // A peaking band reaches its full gain at its centre frequency.
    EXPECT_NEAR(measuredGainDb([&](float x) { return peak.process(x); }, 425.0), -10.0, 0.05);

    // At the corner a Q of 1/√2 low-pass and a first-order low-pass are both 3 dB down.
    SecondOrderFilter lowPass;
    lowPass.setParameters(LowPass, 1000.0f, 0.70710678f, 0.0f, sampleRate);
    EXPECT_NEAR(measuredGainDb([&](float x) { return lowPass.process(x); }, 1000.0), -3.01, 0.05);
    FirstOrderFilter onePole;
    // A first-order filter takes no Q: the 5 passed in is dropped, and getQ reports -1.
    onePole.setParameters(LowPass, 1000.0f, 5.0f, 0.0f, sampleRate);
    EXPECT_EQ(onePole.getQ(), -1.0f);
    EXPECT_NEAR(measuredGainDb([&](float x) { return onePole.process(x); }, 1000.0), -3.01, 0.05);

    SecondOrderFilter highPass;
    highPass.setParameters(HighPass, 1000.0f, 0.70710678f, 0.0f, sampleRate);
    EXPECT_NEAR(measuredGainDb([&](float x) { return highPass.process(x); }, 1000.0), -3.01, 0.05);
    FirstOrderFilter allPass;
    // An all-pass changes phase only, so its measured gain at 3 kHz is 0 dB.
    allPass.setParameters(AllPass, 1000.0f, 0.0f, 0.0f, sampleRate);
    EXPECT_NEAR(measuredGainDb([&](float x) { return allPass.process(x); }, 3000.0), 0.0, 0.01);
}

TEST(ToneFilters, PassTypesAboveNyquistPassTheSignalUnchanged)
{
    for (int type : {LowPass, HighPass, AllPass}) {
        SecondOrderFilter second;
        // 30 kHz lies above the 24 kHz Nyquist limit at 48 kHz; EXPECT_EQ asks for the very same
        // float back, so the filter must pass samples through rather than merely keep unity gain.
        second.setParameters(type, 30000.0f, 0.707f, 0.0f, sampleRate);
        FirstOrderFilter first;
        first.setParameters(type, 30000.0f, 0.707f, 0.0f, sampleRate);
        for (float x : {0.3f, -1.0f, 0.7f, 0.0f, 0.25f}) {
            EXPECT_EQ(second.process(x), x) << type;
            EXPECT_EQ(first.process(x), x) << type;
        }
    }
}

TEST(ToneFilters, TypesWithoutCoefficientsKeepThePreviousOnes)
{
    for (int type : {BandPass, Notch, Undefined}) {
        SecondOrderFilter second;
        second.setParameters(LowPass, 800.0f, 0.707f, 0.0f, sampleRate);
        const auto before = second.coefficients();
        // Band-pass, notch and an undefined type produce no design: the earlier low-pass
        // coefficients stay, while getType still reports the new type.
        second.setParameters(type, 3000.0f, 2.0f, 6.0f, sampleRate);
        const auto after = second.coefficients();
        EXPECT_EQ(before.b0, after.b0);
        EXPECT_EQ(before.b1, after.b1);
        EXPECT_EQ(before.b2, after.b2);
        EXPECT_EQ(before.a1, after.a1);
        EXPECT_EQ(before.a2, after.a2);
        EXPECT_EQ(second.getType(), type);
    }
    // A first-order filter has no shelves: a low-pass stays a low-pass.
    FirstOrderFilter first;
    first.setParameters(LowPass, 800.0f, 0.0f, 0.0f, sampleRate);
    const auto before = first.coefficients();
    first.setParameters(LowShelf, 200.0f, 0.0f, 12.0f, sampleRate);
    EXPECT_EQ(before.b0, first.coefficients().b0);
    EXPECT_EQ(before.a1, first.coefficients().a1);
}

TEST(ToneFilters, BankRunsItsBandsInSeriesAndRetunesEveryChannel)
{
    FilterBank bank;
    bank.reset(2, sampleRate);
    bank.addBand(SecondOrder, LowShelf, 150.0f, 0.707f, 0.0f);
    bank.addBand(SecondOrder, Peaking, 425.0f, 0.707f, 0.0f);
    bank.addBand(SecondOrder, HighShelf, 1800.0f, 0.707f, 0.0f);
    bank.addBand(7, LowPass, 100.0f, 0.707f, 0.0f);  // not an order: ignored
    ASSERT_EQ(bank.numBands(), 3);

    // Flat: the bank is transparent on both channels.
    for (int channel : {0, 1})
        EXPECT_NEAR(measuredGainDb([&](float x) { return bank.processSample(channel, x); }, 1000.0), 0.0, 0.001);

    // Bands are addressed in the order they were added, so 0 is the low shelf and 2 the high
    // shelf. At DC the +20 dB low shelf dominates and at 20 kHz the -6 dB high shelf, with the
    // flat peak adding nothing to either.
    bank.tuneBand(0, 150.0f, 0.707f, 20.0f);
    bank.tuneBand(2, 1800.0f, 0.707f, -6.0f);
    for (int channel : {0, 1}) {
        // Each measurement starts from the state the previous one left in the bank; the settling
        // second absorbs that.
        EXPECT_NEAR(measuredGainDb([&](float x) { return bank.processSample(channel, x); }, 0.0), 20.0, 0.01);
        EXPECT_NEAR(measuredGainDb([&](float x) { return bank.processSample(channel, x); }, 20000.0), -6.0, 0.1);
    }

    // A block through one channel gives exactly what the other gives sample by sample.
    FilterBank twin;
    twin.reset(2, sampleRate);
    for (int type : {LowShelf, Peaking, HighShelf})
        twin.addBand(SecondOrder, type, 700.0f, 1.5f, 9.0f);
    // The input mixes a sine with a 1.0 spike on every 17th sample, so both smooth and abrupt
    // changes cross the block boundary.
    std::vector<float> block(300), bySample(300);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = std::sin(0.2f * static_cast<float>(i)) + ((i % 17) == 0 ? 1.0f : 0.0f);
    // Channel 1 is run sample by sample first, before the in-place block calls on channel 0
    // overwrite the contents of block.
    for (size_t i = 0; i < block.size(); ++i)
        bySample[i] = twin.processSample(1, block[i]);
    // The block is processed in place in two calls of 100 and 200 samples. Bit-exact equality
    // needs the filter state to carry across the call boundary, and needs channel 0's state to
    // start as fresh as channel 1's did.
    twin.processBlock(0, block.data(), block.data(), 100);
    twin.processBlock(0, block.data() + 100, block.data() + 100, 200);
    EXPECT_EQ(block, bySample);
}
