#pragma once
// The tone section: one chain of filters per channel, band k of every channel tuned
// together. reset() and addBand() allocate (prepareToPlay); tuneBand() and
// processSample() are for the audio thread and allocate nothing.
#include <memory>
#include <vector>

#include "processor/filters.h"

namespace ZelvoDSP {

class FilterBank {
public:
    void reset(int numChannels, double sampleRate);
    // order: SecondOrder or FirstOrder; any other value adds nothing.
    void addBand(int order, int type, float frequency, float q, float gainDb);
    void tuneBand(int band, float frequency, float q, float gainDb) noexcept;
    // Runs the sample through the channel's bands in series.
    float processSample(int channel, float sample) noexcept;
    // The same for a block: output[i] = processSample(channel, input[i]). input may be output.
    void processBlock(int channel, const float* input, float* output, int numSamples) noexcept;

    int numBands() const { return channels.empty() ? 0 : static_cast<int>(channels[0].size()); }

private:
    double sampleRate = 0.0;
    std::vector<std::vector<std::unique_ptr<BaseFilter>>> channels;
};

}  // namespace ZelvoDSP
