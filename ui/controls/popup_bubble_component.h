#pragma once
// The value bubble of a control: a small rounded box with the control's value that is shown,
// held for a while and faded out, on its own 30 ms timer.
// Message thread only; allocates when built and when its text changes.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ZelvoUI {

class PopupBubbleComponent : public juce::BubbleComponent, private juce::Timer {
public:
    static constexpr int timerPeriodMs = 30;

    // Placement relative to the owner (the same values as PopupBubbleHandler's).
    enum Placement { centred = 0, above = 1, below = 2, left = 3, right = 4 };

    // `onFinished` runs when the fade has ended; the owner of the bubble deletes it there.
    PopupBubbleComponent(juce::Component& owner, bool followOwnerScale, std::function<void()> onFinished);

    // Stores the text and places the bubble next to its owner at the size the text needs.
    void setText(const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    void setPlacement(int newPlacement, int newDistance);
    void setFadeDuration(int milliseconds) noexcept { fadeDuration = milliseconds; }

    // Fully shown and not fading when negative; fading from 1 towards 0 otherwise.
    void setFadeAlpha(float newAlpha);
    float getFadeAlpha() const noexcept { return alpha; }

    // Time left before the fade starts; 0 means none.
    void setHoldTime(int milliseconds) noexcept { holdTime = milliseconds; }
    int getHoldTime() const noexcept { return holdTime; }

    void getContentSize(int& width, int& height) override;
    void paint(juce::Graphics& g) override;
    void paintContent(juce::Graphics& g, int width, int height) override;

    // One timer period of holding or fading.
    void timerCallback() override;

private:
    juce::Component& owner;
    juce::Font font;
    juce::String text;
    float scaleFactor = 1.0f;
    int placement = centred;
    int distance = 0;
    int fadeDuration = 250;
    float alpha = -1.0f;
    int holdTime = 0;
    std::function<void()> onFinished;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PopupBubbleComponent)
};

}  // namespace ZelvoUI
