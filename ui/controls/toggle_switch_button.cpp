/*
 * Holds a filmstrip and paints one frame of it, chosen by press and toggle state.
 */
#include "ui/controls/toggle_switch_button.h"

namespace ZelvoUI {

void ToggleSwitchButton::setSwitchImage(const juce::Image& image, juce::uint8 frames, juce::uint8 pressed,
                                        juce::uint8 on)
{
    switchImage = image;
    frameCount = frames;
    pressedFrame = pressed;
    onFrame = on;
    frameWidth = image.getWidth();
    // Zero frames gives height 0 instead of dividing by zero; a 40×240 strip with 3 frames makes a
    // 40×80 switch.
    frameHeight = frames == 0 ? 0 : image.getHeight() / frames;
    setSize(frameWidth, frameHeight);
    repaint();
}

void ToggleSwitchButton::paintButton(juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    if (!switchImage.isValid())
        return;

    // The pressed frame wins over the on frame.
    const int frame = shouldDrawButtonAsDown ? pressedFrame : (getToggleState() ? onFrame : 0);
    g.drawImage(switchImage, 0, 0, getWidth(), getHeight(), 0, frame * frameHeight, frameWidth, frameHeight);
}

}  // namespace ZelvoUI
