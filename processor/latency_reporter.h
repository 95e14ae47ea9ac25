#pragma once
// Tells the host a delay that the audio side may change between blocks (a model whose sample
// rate is matched adds one): polls it on the message thread and calls setLatencySamples when
// it moved, since hosts expect that call there and never from the audio thread.
// Message thread only.
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class LatencyReporter : private juce::Timer {
public:
    // currentLatency is read on the message thread; it must be safe to call from there.
    LatencyReporter(juce::AudioProcessor& processor, std::function<int()> currentLatency);
    ~LatencyReporter() override;

    // Reports the current figure when it differs from the reported one; the timer does the same.
    void update();

private:
    void timerCallback() override { update(); }

    juce::AudioProcessor& processor;
    std::function<int()> currentLatency;
};
