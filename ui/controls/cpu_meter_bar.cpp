/*
 * Draws the toolbar load meter from the last figures kept by setLoad. setLoad ignores changes too
 * small to see and repaints otherwise; paint fills a dark rounded track, then a bar whose width
 * and colour follow the smoothed load, then writes the rounded percentage over both.
 */
#include "ui/controls/cpu_meter_bar.h"

#include <algorithm>
#include <cmath>

namespace ZelvoUI {
namespace {

// A change below a fifth of a percent would not show in the text or the bar.
constexpr float smallestVisibleChange = 0.002f;
constexpr float cornerSize = 2.0f;

// The bands are checked in rising order, so 0.6 itself falls in the middle band, and every load
// from 0.85 up, above 1 too, falls in the last.
juce::Colour barColour(float load)
{
    if (load < 0.6f)
        return juce::Colour(0xff3f8f4a);
    if (load < 0.85f)
        return juce::Colour(0xffd08a1e);
    return juce::Colour(0xffc93b35);
}

}  // namespace

CpuMeterBar::CpuMeterBar()
{
    // The meter takes no clicks, so they reach whatever lies beneath it.
    setInterceptsMouseClicks(false, false);
}

bool CpuMeterBar::setLoad(float smoothedLoad, float peakLoad)
{
    // The call is ignored only when both figures stay within the limit; a change exactly equal to
    // it still counts as unchanged.
    if (std::abs(smoothedLoad - shownLoad) <= smallestVisibleChange &&
        std::abs(peakLoad - lastPeakLoad) <= smallestVisibleChange)
        return false;
    shownLoad = smoothedLoad;
    lastPeakLoad = peakLoad;
    repaint();
    return true;
}

void CpuMeterBar::paint(juce::Graphics& g)
{
    const float width = (float) getWidth(), height = (float) getHeight();
    // The half-pixel inset keeps the rounded edges inside the bounds; max guards a component
    // smaller than a pixel.
    const float innerHeight = std::max(height - 1.0f, 0.0f);
    g.setColour(juce::Colour(0xff1c1c1c));
    g.fillRoundedRectangle(0.5f, 0.5f, std::max(width - 1.0f, 0.0f), innerHeight, cornerSize);

    // The fill is clamped to the track, so a load of 1.2 draws a full bar while the text still
    // says 120%, and a negative load draws no bar.
    if (const float filled = std::clamp(shownLoad, 0.0f, 1.0f); filled > 0.0f) {
        g.setColour(barColour(shownLoad));
        g.fillRoundedRectangle(0.5f, 0.5f, std::max((width - 1.0f) * filled, 0.0f), innerHeight, cornerSize);
    }

    g.setColour(juce::Colours::white.withAlpha(0.9f));
    g.setFont(juce::Font(8.0f));
    g.drawText(juce::String(juce::roundToInt(shownLoad * 100.0f)) + "%", getLocalBounds(), juce::Justification::centred,
               false);
}

}  // namespace ZelvoUI
