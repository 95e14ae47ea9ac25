#include "ui/controls/tuner_button.h"

namespace ZelvoUI {
namespace {

// The toolbar's icons are drawn white on a 30-pixel square and tinted when painted.
constexpr float iconSize = 30.0f;

juce::Image drawTuningFork()
{
    juce::Image icon(juce::Image::ARGB, (int) iconSize, (int) iconSize, true);
    juce::Graphics g(icon);
    g.setColour(juce::Colours::white);

    // Two prongs joined in a U, on a stem.
    juce::Path prongs;
    prongs.startNewSubPath(10.0f, 3.0f);
    prongs.lineTo(10.0f, 13.0f);
    prongs.quadraticTo(10.0f, 18.0f, 15.0f, 18.0f);
    prongs.quadraticTo(20.0f, 18.0f, 20.0f, 13.0f);
    prongs.lineTo(20.0f, 3.0f);
    g.strokePath(prongs, juce::PathStrokeType(3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.fillRoundedRectangle(13.5f, 17.0f, 3.0f, 10.0f, 1.5f);
    return icon;
}

}  // namespace

TunerButton::TunerButton()
{
    setImage(drawTuningFork());
    setIconIndex(0);
    setTooltip("Tuner");
}

}  // namespace ZelvoUI
