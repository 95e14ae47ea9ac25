#pragma once
// The amplifier the factory models are trained to copy, defined in code: input filtering, two
// or three asymmetric saturating gain stages with tone shaping between them, a tone stack, and
// a power stage that soft-clips and sags a little under load. Every memory it has (coupling
// filters, the sag envelope) fades to a thousandth within about 3 000 samples at 48 kHz,
// inside the standard WaveNet's 4 093-sample receptive field, so a model can learn it.
// Any thread; process() allocates nothing.
#include <span>
#include <string>
#include <vector>

#include "tools/factory/biquad.h"

namespace VantrelFactory {

struct GainStage {
    double gain;  // small-signal drive into the saturation
    double bias;  // operating-point offset: makes the two half-waves clip differently
    double lowPassHz;  // treble loss after the stage
    double couplingHz;  // the coupling high-pass into the next stage, which also removes the bias
};

struct AmpVoicing {
    std::string name;  // "clean" or "drive"
    double inputHighPassHz;
    double inputLowPassHz;
    std::vector<GainStage> stages;
    double bassDb, middleDb, middleHz, trebleDb;  // the tone stack, after the gain stages
    double powerDrive;  // level into the power stage's soft clip
    double sagDepth;  // gain lost at a full envelope, as a fraction
    double outputLevel;
};

AmpVoicing cleanVoicing();  // edge of breakup: soft picking stays clean, hard picking breaks up
AmpVoicing driveVoicing();  // driven: three stages of overdrive
// Throws std::invalid_argument for a name that is no voicing.
AmpVoicing voicingNamed(const std::string& name);

class ReferenceAmp {
public:
    ReferenceAmp(const AmpVoicing& voicing, double sampleRate);

    // in and out have the same length and may be the same memory.
    void process(std::span<const float> in, std::span<float> out) noexcept;

private:
    struct Stage {
        GainStage shape;
        double restingLevel;  // the stage's output with no input, removed so silence stays silent
        Biquad lowPass;
        Biquad coupling;
    };

    double processSample(double x) noexcept;

    AmpVoicing voicing;
    Biquad inputHighPass, inputLowPass;
    std::vector<Stage> stages;
    Biquad bass, middle, treble;
    Biquad outputHighPass, outputLowPass;
    double sagAttack, sagRelease;
    double sagEnvelope = 0.0;
};

std::vector<float> renderReferenceAmp(const AmpVoicing& voicing, std::span<const float> di);

}  // namespace VantrelFactory
