#pragma once
// Cabinet impulse responses synthesised from a few traits of a closed-back guitar cabinet: the
// low resonance of the speaker in its box, a presence peak, the cone's upper roll-off, and comb
// notches from several speakers and the reflections inside and around the box.
// Any thread; allocates.
#include <string>
#include <vector>

namespace VantrelFactory {

struct Reflection {
    double delayMilliseconds;
    double gain;
};

struct CabinetDesign {
    std::string name;  // "1x12" or "4x12"
    double resonanceHz, resonanceQ;
    double presenceHz, presenceDb;
    double breakupHz, breakupDb;  // a cone break-up peak above the presence region
    double rollOffHz;
    std::vector<Reflection> paths;  // the direct sound of each speaker and the reflections
};

CabinetDesign cabinet1x12();
CabinetDesign cabinet4x12();
// Throws std::invalid_argument for a name that is no cabinet.
CabinetDesign cabinetNamed(const std::string& name);

constexpr int kCabinetLength = 4096;

// kCabinetLength samples at sampleRate, scaled so that the 800 Hz to 1.25 kHz band keeps its
// level (a chain sounds about as loud with the cabinet as without).
std::vector<float> renderCabinet(const CabinetDesign& design, double sampleRate);

}  // namespace VantrelFactory
