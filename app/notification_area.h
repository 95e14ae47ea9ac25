#pragma once
// The strip that tells the user the audio input is muted to avoid a feedback loop, with a
// button that opens the audio settings. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

class NotificationArea : public juce::Component {
public:
    explicit NotificationArea(juce::Button::Listener& settingsButtonListener);
    ~NotificationArea() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    // Button text that grows with the strip's height.
    struct ScalingButtonLookAndFeel : juce::LookAndFeel_V4 {
        juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    };

    ScalingButtonLookAndFeel buttonLookAndFeel;
    juce::Label notification {"notification", "Audio input is muted to avoid feedback loop"};
    juce::TextButton settingsButton {"Settings..."};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NotificationArea)
};
