/*
 * Polls the device manager's input level 20 times a second on the message thread and repaints only
 * when it has moved by more than a small threshold. drawLevel is static, so the same segment
 * drawing can paint into any area. While the meter is hidden, polling skips the level read and
 * resets the shown level to zero.
 */
#include "app/audio_settings/custom_simple_device_manager_input_level_meter.h"

#include <cmath>

#include "ui/look/theme.h"

namespace ZelvoUI {
namespace {

constexpr int pollsPerSecond = 20;
// Smaller changes than this would not move a segment edge by a visible amount.
constexpr float repaintThreshold = 0.005f;
constexpr float edge = 2.0f;
// The top segment warns of clipping.
const juce::Colour topSegmentColour {0xffff0000};

}  // namespace

CustomSimpleDeviceManagerInputLevelMeter::CustomSimpleDeviceManagerInputLevelMeter(
    juce::AudioDeviceManager& deviceManager)
    : inputLevel(deviceManager.getInputLevelGetter())
{
    startTimerHz(pollsPerSecond);
}

void CustomSimpleDeviceManagerInputLevelMeter::timerCallback()
{
    // After a hidden spell the shown level is 0, so the first poll once the meter is shown again
    // repaints if any signal is present.
    if (!isShowing()) {
        shownLevel = 0.0f;
        return;
    }
    const auto level = (float) inputLevel->getCurrentLevel();
    if (std::abs(level - shownLevel) > repaintThreshold) {
        shownLevel = level;
        repaint();
    }
}

void CustomSimpleDeviceManagerInputLevelMeter::paint(juce::Graphics& g)
{
    drawLevel(g, getLocalBounds(), shownLevel);
}

void CustomSimpleDeviceManagerInputLevelMeter::drawLevel(juce::Graphics& g, juce::Rectangle<int> area, float level)
{
    // The cube root spreads the quiet half of a guitar's range over more segments.
    const int litSegments = juce::roundToInt(std::cbrt(level) * (float) numberOfSegments);
    // The width minus a 2 px edge on each side is split into equal segments. Each is drawn at 94 %
    // of its width with 3 % gaps, so a 100 px meter gets segments about 13.7 px wide.
    const float segmentWidth = ((float) area.getWidth() - 2.0f * edge) / (float) numberOfSegments;
    const auto segmentColour = Theme::get().textColour;

    for (int i = 0; i < numberOfSegments; ++i) {
        const bool lit = litSegments > i;
        const bool isTop = i == numberOfSegments - 1;
        g.setColour(!lit ? segmentColour.withMultipliedAlpha(0.2f) : isTop ? topSegmentColour : segmentColour);
        g.fillRoundedRectangle((float) area.getX() + edge + (float) i * segmentWidth + 0.03f * segmentWidth,
                               (float) area.getY() + edge, 0.94f * segmentWidth, (float) area.getHeight() - 2.0f * edge,
                               0.3f * segmentWidth);
    }
}

}  // namespace ZelvoUI
