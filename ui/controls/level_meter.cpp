#include "ui/controls/level_meter.h"

#include <cmath>

namespace ZelvoUI {
namespace {

// Less than a quarter of a decibel does not move the bar by a pixel at any scale.
constexpr float smallestVisibleChange = 0.25f;
constexpr float segmentDecibels = 3.0f;
constexpr float amberFromDecibels = -12.0f;
constexpr float redFromDecibels = -3.0f;

// Shares of the component's width; the name below may use all of it.
constexpr float barWidthShare = 0.6f;
constexpr float labelHeightShare = 0.45f;
// Shares of the bar's width.
constexpr float lampHeightShare = 0.5f;
constexpr float gapShare = 0.2f;
constexpr float cornerShare = 0.15f;

const juce::Colour wellColour {0xff0b0b0b};
const juce::Colour wellOutlineColour {0xff3a3128};
const juce::Colour greenColour {0xff3f9f4a};
const juce::Colour amberColour {0xffe0a030};
const juce::Colour redColour {0xffe0392f};
const juce::Colour unlitLampColour {0xff3a1714};
// The name as the plate's own labels are printed: cream, bold, spaced out.
const juce::Colour labelColour {0xffd9bf96};
constexpr float labelFontShare = 0.85f;
constexpr float labelSpacing = 0.12f;

}  // namespace

LevelMeter::LevelMeter(const juce::String& name)
    : meterName(name)
{
    setInterceptsMouseClicks(false, false);
}

bool LevelMeter::setReading(float peakLevel, bool clipping)
{
    const float decibels = peakLevel > 0.0f ? juce::jmax(floorDecibels, 20.0f * std::log10(peakLevel)) : floorDecibels;
    if (std::abs(decibels - shownDecibels) < smallestVisibleChange && clipping == shownClip)
        return false;
    shownDecibels = decibels;
    shownClip = clipping;
    repaint();
    return true;
}

void LevelMeter::paint(juce::Graphics& g)
{
    auto area = getLocalBounds().toFloat();
    const auto label = area.removeFromBottom(labelHeightShare * area.getWidth());
    juce::Font labelFont(labelFontShare * label.getHeight(), juce::Font::bold);
    labelFont.setExtraKerningFactor(labelSpacing);
    g.setColour(labelColour);
    g.setFont(labelFont);
    g.drawText(meterName, label, juce::Justification::centred, false);

    area = area.withSizeKeepingCentre(barWidthShare * area.getWidth(), area.getHeight());
    const float barWidth = area.getWidth();
    const float gap = gapShare * barWidth, corner = cornerShare * barWidth;
    const auto lamp = area.removeFromTop(lampHeightShare * barWidth);
    g.setColour(shownClip ? redColour : unlitLampColour);
    g.fillRoundedRectangle(lamp, corner);

    const auto well = area.withTrimmedTop(gap).withTrimmedBottom(gap);
    g.setColour(wellColour);
    g.fillRoundedRectangle(well, corner);
    g.setColour(wellOutlineColour);
    g.drawRoundedRectangle(well, corner, 1.0f);

    // Lit segments from the bottom up to the reading, each coloured by where it sits.
    const auto bar = well.reduced(2.0f);
    const auto yOf = [&](float decibels) {
        return juce::jmap(decibels, floorDecibels, 0.0f, bar.getBottom(), bar.getY());
    };
    const float segmentGap = juce::jmax(1.0f, 0.04f * bar.getWidth());
    for (float low = floorDecibels; low < 0.0f && low < shownDecibels; low += segmentDecibels) {
        const float high = low + segmentDecibels;
        g.setColour(high > redFromDecibels ? redColour : high > amberFromDecibels ? amberColour : greenColour);
        const float top = yOf(juce::jmin(high, shownDecibels));
        g.fillRect(juce::Rectangle<float>(bar.getX(), top, bar.getWidth(), yOf(low) - top - segmentGap));
    }
}

}  // namespace ZelvoUI
