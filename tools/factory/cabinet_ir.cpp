/*
 * Builds a cabinet impulse response. One speaker's response to a unit click is taken through five
 * filters in series. Delayed, scaled copies of it are summed for each reflection path. The result
 * fades to zero over its last 30 %. It is then scaled so the band around 1 kHz sits at 0 dB, and
 * returned as floats of `kCabinetLength` samples. Designs come from two fixed presets, found by
 * name.
 */
#include "tools/factory/cabinet_ir.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>

#include "tools/factory/biquad.h"

namespace VantrelFactory {

namespace {

// The last part of the response fades out so it ends at zero whatever the filters still ring.
constexpr double kFadeFraction = 0.3;

// The response's transform evaluated directly at one frequency, summing over every sample. Returns
// a linear magnitude.
double magnitudeAt(const std::vector<double>& response, double frequency, double sampleRate)
{
    std::complex<double> sum = 0.0;
    for (std::size_t n = 0; n < response.size(); ++n)
        sum += response[n] * std::polar(1.0, -2.0 * std::numbers::pi * frequency * n / sampleRate);
    return std::abs(sum);
}

// The level of the band around 1 kHz, averaged in dB so that one comb notch does not decide it.
double bandLevelDb(const std::vector<double>& response, double sampleRate)
{
    constexpr int points = 16;
    double sum = 0.0;
    for (int i = 0; i < points; ++i) {
        // 16 points spaced evenly in log frequency: i = 0 gives 800 Hz and i = 15 gives 1250 Hz.
        const double frequency = 800.0 * std::pow(1250.0 / 800.0, i / (points - 1.0));
        sum += 20.0 * std::log10(magnitudeAt(response, frequency, sampleRate));
    }
    return sum / points;
}

}  // namespace

CabinetDesign cabinet1x12()
{
    // Each path is a delay in milliseconds and a gain. A negative gain adds an inverted copy.
    return {.name = "1x12",
            .resonanceHz = 105.0,
            .resonanceQ = 1.8,
            .presenceHz = 2800.0,
            .presenceDb = 4.0,
            .breakupHz = 4200.0,
            .breakupDb = 3.0,
            .rollOffHz = 5500.0,
            .paths = {{0.0, 1.0}, {0.9, -0.3}, {2.2, 0.18}}};
}

CabinetDesign cabinet4x12()
{
    return {.name = "4x12",
            .resonanceHz = 85.0,
            .resonanceQ = 1.4,
            .presenceHz = 2200.0,
            .presenceDb = 5.0,
            .breakupHz = 3600.0,
            .breakupDb = 3.0,
            .rollOffHz = 4800.0,
            .paths = {{0.0, 1.0}, {0.04, 0.85}, {0.09, 0.75}, {0.13, 0.65}, {1.3, -0.25}, {2.9, 0.2}}};
}

CabinetDesign cabinetNamed(const std::string& name)
{
    if (name == "1x12")
        return cabinet1x12();
    if (name == "4x12")
        return cabinet4x12();
    // Names must match exactly.
    throw std::invalid_argument("no cabinet named \"" + name + "\" (1x12 or 4x12)");
}

std::vector<float> renderCabinet(const CabinetDesign& design, double sampleRate)
{
    // One speaker: the filters' response to a click.
    Biquad resonance(BiquadCoefficients::highPass(sampleRate, design.resonanceHz, design.resonanceQ));
    Biquad presence(BiquadCoefficients::peak(sampleRate, design.presenceHz, 1.5, design.presenceDb));
    Biquad breakup(BiquadCoefficients::peak(sampleRate, design.breakupHz, 3.0, design.breakupDb));
    // Two low-passes at the same frequency with different Q values make a fourth-order roll-off.
    Biquad rollOffFirst(BiquadCoefficients::lowPass(sampleRate, design.rollOffHz, 0.54));
    Biquad rollOffSecond(BiquadCoefficients::lowPass(sampleRate, design.rollOffHz, 1.3));
    std::vector<double> speaker(kCabinetLength);
    for (std::size_t n = 0; n < speaker.size(); ++n) {
        // A unit impulse at the first sample only.
        const double click = n == 0 ? 1.0 : 0.0;
        speaker[n] =
            rollOffSecond.process(rollOffFirst.process(breakup.process(presence.process(resonance.process(click)))));
    }

    // Every path is a delayed, scaled copy of it.
    std::vector<double> response(kCabinetLength, 0.0);
    for (const Reflection& path : design.paths) {
        // The delay is rounded to whole samples. Example: 0.9 ms at 48 kHz is 43.2, giving 43.
        const auto delay = static_cast<std::size_t>(std::lround(path.delayMilliseconds * sampleRate / 1000.0));
        // Anything past the response's end is cut off. A path delayed by the whole length or more
        // adds nothing.
        for (std::size_t n = delay; n < response.size(); ++n)
            response[n] += path.gain * speaker[n - delay];
    }

    // Example: with a length of 1000, fading starts at sample 700.
    const auto fadeStart = static_cast<std::size_t>(kCabinetLength * (1.0 - kFadeFraction));
    for (std::size_t n = fadeStart; n < response.size(); ++n) {
        const double position = static_cast<double>(n - fadeStart) / static_cast<double>(response.size() - fadeStart);
        // A half cosine from 1 at `fadeStart` down toward 0. `position` stays below 1, so the last
        // sample is small but not exactly zero.
        response[n] *= 0.5 + 0.5 * std::cos(std::numbers::pi * position);
    }

    // The inverse of the band level. Example: a band at +6 dB gives 10^(-0.3) ≈ 0.501.
    const double gain = std::pow(10.0, -bandLevelDb(response, sampleRate) / 20.0);
    std::vector<float> ir(response.size());
    for (std::size_t n = 0; n < response.size(); ++n)
        ir[n] = static_cast<float>(gain * response[n]);
    return ir;
}

}  // namespace VantrelFactory
