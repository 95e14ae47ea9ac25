/*
 * Fixed opaque colours for the audio settings panel, built anew on each call. The meter's top
 * colour is red, like the level meter's clipping segment.
 */
#pragma once
// Colours of the audio settings panel.
#include <juce_graphics/juce_graphics.h>

namespace ZelvoUI::audioSettingsColours {

inline juce::Colour panelBackground() { return juce::Colour(0xff202022); }
inline juce::Colour channelListBackground() { return juce::Colour(0xff121212); }
inline juce::Colour meterSegment() { return juce::Colour(0xfff0f0f0); }
inline juce::Colour meterTop() { return juce::Colour(0xffff0000); }

}  // namespace ZelvoUI::audioSettingsColours
