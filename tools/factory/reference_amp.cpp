/*
 * Turns a guitar DI into the sound of the reference amp. A voicing is plain data; the constructor
 * turns its frequencies into filters and one Stage per GainStage. processSample runs each sample
 * through the input filters, the saturating stages, the tone stack, a power clip whose drive falls
 * as the sag envelope rises, and the output filters. The filters and sagEnvelope carry state from
 * one sample to the next, so one ReferenceAmp plays one continuous signal.
 */
#include "tools/factory/reference_amp.h"

#include <cmath>
#include <stdexcept>

#include "tools/factory/training_di.h"

namespace VantrelFactory {

namespace {

constexpr double kSagAttackSeconds = 0.003;
// Short enough that the envelope of a note that stopped has faded within the receptive field.
constexpr double kSagReleaseSeconds = 0.015;
constexpr double kOutputHighPassHz = 30.0;
constexpr double kOutputLowPassHz = 11000.0;

// One-pole smoothing step per sample. At 48 kHz a 3 ms time is 144 samples, giving 1 - exp(-1/144)
// ≈ 0.0069; the 15 ms release gives about 0.0014.
double smoothingCoefficient(double seconds, double sampleRate)
{
    return 1.0 - std::exp(-1.0 / (seconds * sampleRate));
}

// The power stage: its positive half-wave flattens a little earlier than the negative one.
double powerClip(double x)
{
    // Both halves have slope 1 at zero, but the positive half levels off at 1/1.15 ≈ 0.87 while
    // the negative one reaches 1.
    return x >= 0.0 ? std::tanh(1.15 * x) / 1.15 : std::tanh(x);
}

}  // namespace

AmpVoicing cleanVoicing()
{
    return {.name = "clean",
            .inputHighPassHz = 60.0,
            .inputLowPassHz = 9000.0,
            .stages = {{1.6, 0.35, 8000.0, 30.0}, {1.4, -0.25, 7000.0, 40.0}},
            .bassDb = 2.0,
            .middleDb = -3.0,
            .middleHz = 500.0,
            .trebleDb = 3.0,
            .powerDrive = 0.9,
            .sagDepth = 0.08,
            .outputLevel = 0.9};
}

AmpVoicing driveVoicing()
{
    return {.name = "drive",
            .inputHighPassHz = 110.0,
            .inputLowPassHz = 7000.0,
            .stages = {{5.0, 0.4, 6000.0, 80.0}, {6.0, -0.3, 5000.0, 40.0}, {2.5, 0.2, 6500.0, 30.0}},
            .bassDb = 1.0,
            .middleDb = 2.0,
            .middleHz = 700.0,
            .trebleDb = 2.0,
            .powerDrive = 1.3,
            .sagDepth = 0.12,
            .outputLevel = 0.6};
}

AmpVoicing voicingNamed(const std::string& name)
{
    if (name == "clean")
        return cleanVoicing();
    if (name == "drive")
        return driveVoicing();
    throw std::invalid_argument("no voicing named \"" + name + "\" (clean or drive)");
}

// The initialisers read voicing.* from the member copy, which works only because voicing is
// declared before every filter.
ReferenceAmp::ReferenceAmp(const AmpVoicing& voicingToPlay, double sampleRate)
    : voicing(voicingToPlay),
      inputHighPass(BiquadCoefficients::onePoleHighPass(sampleRate, voicing.inputHighPassHz)),
      inputLowPass(BiquadCoefficients::onePoleLowPass(sampleRate, voicing.inputLowPassHz)),
      bass(BiquadCoefficients::lowShelf(sampleRate, 120.0, voicing.bassDb)),
      middle(BiquadCoefficients::peak(sampleRate, voicing.middleHz, 0.7, voicing.middleDb)),
      treble(BiquadCoefficients::highShelf(sampleRate, 2500.0, voicing.trebleDb)),
      outputHighPass(BiquadCoefficients::onePoleHighPass(sampleRate, kOutputHighPassHz)),
      outputLowPass(BiquadCoefficients::lowPass(sampleRate, kOutputLowPassHz, 0.7)),
      sagAttack(smoothingCoefficient(kSagAttackSeconds, sampleRate)),
      sagRelease(smoothingCoefficient(kSagReleaseSeconds, sampleRate))
{
    // restingLevel is tanh(bias): with bias 0.35 a silent input gives about 0.336, which is
    // subtracted so that the stage's output starts at zero.
    for (const GainStage& shape : voicing.stages)
        stages.push_back({shape, std::tanh(shape.bias),
                          Biquad(BiquadCoefficients::onePoleLowPass(sampleRate, shape.lowPassHz)),
                          Biquad(BiquadCoefficients::onePoleHighPass(sampleRate, shape.couplingHz))});
}

double ReferenceAmp::processSample(double x) noexcept
{
    x = inputLowPass.process(inputHighPass.process(x));
    for (Stage& stage : stages) {
        // Asymmetric clip: for the clean voicing's first stage (bias 0.35) the output ranges from
        // about -1.34 to +0.66.
        x = std::tanh(stage.shape.gain * x + stage.shape.bias) - stage.restingLevel;
        // The coupling high-pass removes the offset that the uneven clipping leaves behind.
        x = stage.coupling.process(stage.lowPass.process(x));
    }
    x = treble.process(middle.process(bass.process(x)));

    // Sag: a loud passage pulls the supply down, so the power stage gives a little less.
    const double drive = voicing.powerDrive / (1.0 + voicing.sagDepth * sagEnvelope);
    const double y = powerClip(drive * x);
    const double level = std::abs(y);
    // The envelope follows the clipped output, rising with the attack step and falling with the
    // slower release step.
    sagEnvelope += (level > sagEnvelope ? sagAttack : sagRelease) * (level - sagEnvelope);

    return voicing.outputLevel * outputLowPass.process(outputHighPass.process(y));
}

void ReferenceAmp::process(std::span<const float> in, std::span<float> out) noexcept
{
    // Each out[n] is written only after in[n] is read, so the same buffer may be passed for both.
    for (std::size_t n = 0; n < in.size(); ++n)
        out[n] = static_cast<float>(processSample(in[n]));
}

std::vector<float> renderReferenceAmp(const AmpVoicing& voicing, std::span<const float> di)
{
    // Always at kFactorySampleRate, the rate renderTrainingDi produces.
    ReferenceAmp amp(voicing, kFactorySampleRate);
    std::vector<float> out(di.size());
    amp.process(di, out);
    return out;
}

}  // namespace VantrelFactory
