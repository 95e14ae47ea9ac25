#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/support/parameters.h"

// A bare processor holding a real parameter tree (type "STATE") with a float, a level with a
// non-zero default and a switch, for tests of code that works on the tree.
class ParameterTreeProcessor : public juce::AudioProcessor {
public:
    ParameterTreeProcessor()
        : parameters(*this, nullptr, "STATE", createLayout())
    { }

    float value(const juce::String& id) const { return parameters.getRawParameterValue(id)->load(); }

    // As a knob would: the parameter first, then the tree on the next flush (forced here).
    void set(const juce::String& id, float plainValue)
    {
        vantrel::test::setPlainValue(parameters, id, plainValue);
        parameters.copyState();
    }

    const juce::String getName() const override { return "ParameterTreeProcessor"; }
    void prepareToPlay(double, int) override { }
    void releaseResources() override { }
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override { }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override { }
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override { }
    void getStateInformation(juce::MemoryBlock&) override { }
    void setStateInformation(const void*, int) override { }

    juce::AudioProcessorValueTreeState parameters;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add(std::make_unique<juce::AudioParameterFloat>(
            juce::ParameterID {"input", 1}, "Input", juce::NormalisableRange<float>(-20.0f, 20.0f, 0.1f), 0.0f));
        layout.add(std::make_unique<juce::AudioParameterFloat>(juce::ParameterID {"threshold", 1}, "Threshold",
                                                               juce::NormalisableRange<float>(-100.0f, 0.0f, 0.1f),
                                                               -80.0f));
        layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID {"eqActive", 1}, "EQ", false));
        return layout;
    }
};
