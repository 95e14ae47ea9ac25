#include "processor/latency_reporter.h"

namespace {

// Often enough that a host learns of a new model's delay as it starts playing.
constexpr int pollIntervalMilliseconds = 100;

}  // namespace

LatencyReporter::LatencyReporter(juce::AudioProcessor& reportingProcessor, std::function<int()> latency)
    : processor(reportingProcessor),
      currentLatency(std::move(latency))
{
    startTimer(pollIntervalMilliseconds);
}

LatencyReporter::~LatencyReporter()
{
    stopTimer();
}

void LatencyReporter::update()
{
    const int latency = currentLatency();
    if (latency != processor.getLatencySamples())
        processor.setLatencySamples(latency);
}
