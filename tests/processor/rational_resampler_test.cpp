// The rational resampler at the rates devices and models use: flat to 20 kHz, images and
// aliases of the passband rejected, a whole-sample round-trip delay as designed, the output
// count of every block, and which rate pairs it converts.
#include "processor/rational_resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double twoPi = 2.0 * std::numbers::pi;

std::vector<float> tone(double frequency, double rate, int frames, double amplitude = 0.5)
{
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::sin(twoPi * frequency * i / rate));
    return samples;
}

// Amplitude of the sinusoid at frequency in the signal: a least-squares fit of a cosine and a
// sine, weighted by a Hann window so that other components leak nothing measurable into it.
double amplitudeAt(const std::vector<float>& signal, double frequency, double rate)
{
    double cc = 0.0, ss = 0.0, cs = 0.0, xc = 0.0, xs = 0.0;
    const size_t n = signal.size();
    for (size_t i = 0; i < n; ++i) {
        const double weight = 0.5 - 0.5 * std::cos(twoPi * static_cast<double>(i) / static_cast<double>(n - 1));
        const double c = std::cos(twoPi * frequency * static_cast<double>(i) / rate);
        const double s = std::sin(twoPi * frequency * static_cast<double>(i) / rate);
        cc += weight * c * c;
        ss += weight * s * s;
        cs += weight * c * s;
        xc += weight * signal[i] * c;
        xs += weight * signal[i] * s;
    }
    const double determinant = cc * ss - cs * cs;
    const double a = (xc * ss - xs * cs) / determinant;
    const double b = (xs * cc - xc * cs) / determinant;
    return std::hypot(a, b);
}

double decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// Converts the whole signal in blocks of blockSize with one direction of a filter: from its
// first rate to its second, or back.
enum class Direction { there, back };
std::vector<float> convert(const std::vector<float>& input, const ResamplingFilter& filter, Direction direction,
                           int blockSize = 256)
{
    const bool there = direction == Direction::there;
    RationalResampler resampler(filter.taps, there ? filter.upFactor : filter.downFactor,
                                there ? filter.downFactor : filter.upFactor, blockSize);
    std::vector<float> output;
    std::vector<float> block(static_cast<size_t>(resampler.maxOutputFrames(blockSize)));
    for (size_t start = 0; start < input.size(); start += static_cast<size_t>(blockSize)) {
        const int frames = static_cast<int>(std::min<size_t>(static_cast<size_t>(blockSize), input.size() - start));
        const int produced = resampler.process(input.data() + start, frames, block.data());
        output.insert(output.end(), block.begin(), block.begin() + produced);
    }
    return output;
}

std::vector<float> convert(const std::vector<float>& input, double fromRate, double toRate)
{
    return convert(input, ResamplingFilter::design(fromRate, toRate), Direction::there);
}

// The steady part of a conversion, past the filter's start-up.
std::vector<float> steady(std::vector<float> signal)
{
    signal.erase(signal.begin(), signal.begin() + 2048);
    return signal;
}

}  // namespace

TEST(RationalResampler, PassbandIsFlatTo20kHzBetween44And48kHz)
{
    for (const auto& [from, to] : {std::pair {44100.0, 48000.0}, std::pair {48000.0, 44100.0}})
        for (const double frequency : {50.0, 1000.0, 5000.0, 10000.0, 15000.0, 19000.0, 20000.0}) {
            const auto output = steady(convert(tone(frequency, from, 24000), from, to));
            EXPECT_NEAR(decibels(amplitudeAt(output, frequency, to) / 0.5), 0.0, 0.001)
                << from << " to " << to << " Hz at " << frequency << " Hz";
        }
}

TEST(RationalResampler, RejectsWhatWouldFoldIntoThePassband)
{
    struct Case {
        double from, to, frequency, foldsTo;
    };
    // Images of an upsampled tone reappear at (from − f) and alias below the new Nyquist;
    // a tone above the new Nyquist folds back at (to − f).
    const Case cases[] = {
        {44100.0, 48000.0, 1000.0, 48000.0 - (44100.0 - 1000.0)},
        {44100.0, 48000.0, 15000.0, 48000.0 - (44100.0 - 15000.0)},
        {44100.0, 48000.0, 20000.0, 48000.0 - (44100.0 - 20000.0)},
        {48000.0, 96000.0, 10000.0, 48000.0 - 10000.0},
        {96000.0, 48000.0, 30000.0, 48000.0 - 30000.0},
        {88200.0, 48000.0, 40000.0, 48000.0 - 40000.0},
    };
    for (const Case& c : cases) {
        const auto output = steady(convert(tone(c.frequency, c.from, 48000), c.from, c.to));
        EXPECT_LT(decibels(amplitudeAt(output, c.foldsTo, c.to) / 0.5), -95.0)
            << c.from << " to " << c.to << " Hz, " << c.frequency << " Hz folding to " << c.foldsTo;
    }
}

TEST(RationalResampler, RoundTripDelaysByTheDesignedWholeSamples)
{
    constexpr double deviceRate = 44100.0, modelRate = 48000.0;
    // A chord of partials across the passband.
    std::vector<float> input(20000, 0.0f);
    for (const double frequency : {110.0, 987.0, 4321.0, 12345.0, 18000.0}) {
        const auto partial = tone(frequency, deviceRate, static_cast<int>(input.size()), 0.15);
        for (size_t i = 0; i < input.size(); ++i)
            input[i] += partial[i];
    }
    // Both ways use the filter of the pair, as a model's converters do.
    const ResamplingFilter filter = ResamplingFilter::design(deviceRate, modelRate);
    const auto back = convert(convert(input, filter, Direction::there, 100), filter, Direction::back, 111);

    double error = 0.0, signal = 0.0;
    for (size_t i = 4096; i + static_cast<size_t>(filter.roundTripDelay) < back.size(); ++i) {
        const double difference = back[i + static_cast<size_t>(filter.roundTripDelay)] - input[i];
        error += difference * difference;
        signal += static_cast<double>(input[i]) * input[i];
    }
    EXPECT_LT(10.0 * std::log10(error / signal), -90.0);
}

TEST(RationalResampler, GivesCeilingOfInputsTimesRatioWhateverTheBlocks)
{
    const ResamplingFilter filter = ResamplingFilter::design(44100.0, 48000.0);
    for (const auto& [up, down] :
         {std::pair {filter.upFactor, filter.downFactor}, std::pair {filter.downFactor, filter.upFactor}}) {
        RationalResampler resampler(filter.taps, up, down, 300);
        std::vector<float> input(300, 0.25f), output(static_cast<size_t>(resampler.maxOutputFrames(300)));
        long long inputs = 0, outputs = 0;
        for (const int frames : {1, 7, 300, 256, 1, 1, 147, 160, 299}) {
            const int produced = resampler.process(input.data(), frames, output.data());
            EXPECT_LE(produced, resampler.maxOutputFrames(frames));
            inputs += frames;
            outputs += produced;
            EXPECT_EQ(outputs, (inputs * up + down - 1) / down) << "after " << inputs << " inputs";
        }
    }
}

TEST(ResamplingFilter, ConvertsWholeRatesWithAFewThousandPhasesAtMost)
{
    struct Case {
        double rateA, rateB;
        bool converts;
    };
    const Case cases[] = {
        {44100.0, 48000.0, true},   {48000.0, 44100.0, true},  {8000.0, 192000.0, true},
        {48000.0, 48000.0, false},  {44100.5, 48000.0, false}, {0.0, 48000.0, false},
        {-48000.0, 44100.0, false}, {44100.0, 48001.0, false},  // 48001 shares no factor with 44100
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResamplingFilter::canConvert(c.rateA, c.rateB), c.converts) << c.rateA << " and " << c.rateB;
    EXPECT_THROW(ResamplingFilter::design(48000.0, 48000.0), std::invalid_argument);
}
