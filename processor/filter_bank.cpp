/*
 * Holds a separate filter chain per channel, so each channel keeps its own filter memory while
 * band indices line up across channels. reset() drops every band, so the addBand() calls must
 * follow it to rebuild the chain. tuneBand() then retunes one band on every channel at once.
 */
#include "processor/filter_bank.h"

#include <algorithm>

namespace ZelvoDSP {

void FilterBank::reset(int numChannels, double newSampleRate)
{
    sampleRate = newSampleRate;
    channels.clear();
    // clear() before resize() destroys the old filters, so every channel starts with no bands
    // rather than keeping its old chain.
    channels.resize(static_cast<size_t>(numChannels));
}

void FilterBank::addBand(int order, int type, float frequency, float q, float gainDb)
{
    if (order != SecondOrder && order != FirstOrder)
        return;
    for (auto& bands : channels) {
        std::unique_ptr<BaseFilter> filter;
        if (order == SecondOrder)
            filter = std::make_unique<SecondOrderFilter>();
        else
            filter = std::make_unique<FirstOrderFilter>();
        // Each channel gets its own filter object with identical settings, so the channels share
        // coefficients but not history.
        filter->setParameters(type, frequency, q, gainDb, sampleRate);
        bands.push_back(std::move(filter));
    }
}

void FilterBank::tuneBand(int band, float frequency, float q, float gainDb) noexcept
{
    for (auto& bands : channels)
        if (band >= 0 && band < static_cast<int>(bands.size()))
            bands[static_cast<size_t>(band)]->tune(frequency, q, gainDb, sampleRate);
}

float FilterBank::processSample(int channel, float sample) noexcept
{
    // channel must be below the count passed to reset(); it is not checked here.
    for (auto& filter : channels[static_cast<size_t>(channel)])
        sample = filter->process(sample);
    return sample;
}

void FilterBank::processBlock(int channel, const float* input, float* output, int numSamples) noexcept
{
    if (input != output)
        std::copy_n(input, numSamples, output);
    // Each band over the whole block in turn: the same arithmetic as sample by sample.
    for (auto& filter : channels[static_cast<size_t>(channel)])
        filter->processBlock(output, numSamples);
}

}  // namespace ZelvoDSP
