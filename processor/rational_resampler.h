#pragma once
// Sample-rate conversion between two fixed rates whose ratio is rational (any two audio
// rates: 44.1 kHz to 48 kHz is 147 to 160). Each output sample is a windowed-sinc
// interpolation of the inputs around its exact position (a polyphase filter), so the delay is
// fixed and the output count per block follows from the input count alone.
// Loader or message thread: design and construction (they allocate). Audio thread: process(),
// which neither allocates nor waits, for at most the constructed number of input frames.
#include <cstdint>
#include <vector>

// The low-pass shared by both directions of a conversion between two rates, designed at the
// rates' least common multiple. It keeps everything up to the passband edge (20 kHz when the
// lower rate is 44.1 kHz or more) and rejects everything from the lower rate minus that edge,
// so what aliases or images stays above the passband. Its length is a whole number of samples
// at the first rate times the upsampling factor, so a round trip delays by whole samples.
struct ResamplingFilter {
    int upFactor = 1;  // rateB / rateA = upFactor / downFactor, in lowest terms
    int downFactor = 1;
    int roundTripDelay = 0;  // samples at rateA: rateA → rateB → rateA delays by this much
    std::vector<float> taps;  // at rateA × upFactor, unity gain at 0 Hz

    static constexpr double passbandEdge = 20000.0;  // Hz, at 44.1 kHz and above
    static constexpr double stopbandAttenuation = 100.0;  // dB
    // A ratio beyond this many phases (not two audio rates) is not converted.
    static constexpr int maximumFactor = 4096;

    // Whether the two rates (Hz) are whole numbers with a ratio the filter can serve.
    static bool canConvert(double rateA, double rateB);
    // Throws std::invalid_argument unless canConvert(rateA, rateB).
    static ResamplingFilter design(double rateA, double rateB);
};

// One direction of a conversion. inputRate / outputRate = downFactor / upFactor of the filter
// when converting from its rateA, upFactor / downFactor when converting back.
class RationalResampler {
public:
    RationalResampler(const std::vector<float>& prototype, int upFactor, int downFactor, int maxInputFrames);

    // The most outputs one call with numInputs inputs can give.
    int maxOutputFrames(int numInputs) const;

    // Audio thread: consumes numInputs (at most the constructed maximum) and writes the outputs
    // whose position the inputs so far reach; returns their count. After n inputs in all,
    // exactly ceil(n × upFactor / downFactor) outputs have come.
    int process(const float* input, int numInputs, float* output) noexcept;

private:
    int upFactor;
    int downFactor;
    int tapsPerPhase;  // a multiple of the vector width, zero-padded
    std::vector<float> phaseTaps;  // upFactor rows of tapsPerPhase, oldest input first
    std::vector<float> history;  // tapsPerPhase − 1 past inputs, then the block
    int phase = 0;  // position of the next output, in 1/upFactor of an input
    std::int64_t newestInput = 0;  // block index of the newest input the next output reads
};
