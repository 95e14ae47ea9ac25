#pragma once
// One line under an asset selector that says why the file last chosen for it did not load, or
// why a dropped file was refused. Hidden while there is nothing to say; the whole text is also
// its tooltip, for a line too long to show.
// Message thread only.
#include <juce_gui_basics/juce_gui_basics.h>

class LoadMessage : public juce::Component, public juce::SettableTooltipClient {
public:
    LoadMessage();

    // Empty hides the line.
    void setMessage(const juce::String& text);
    const juce::String& getMessage() const { return message; }

    void paint(juce::Graphics& g) override;

private:
    juce::String message;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LoadMessage)
};
