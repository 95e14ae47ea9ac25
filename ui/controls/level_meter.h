#pragma once
// A vertical peak meter for the amplifier face: a segmented bar from -60 to 0 dBFS (green,
// amber from -12 dB, red from -3 dB), a clip lamp above it that lights while the audio side
// holds a clip, and the meter's name below.
// Message thread only; allocates nothing once shown.
#include <juce_gui_basics/juce_gui_basics.h>

namespace ZelvoUI {

class LevelMeter : public juce::Component {
public:
    static constexpr float floorDecibels = -60.0f;

    explicit LevelMeter(const juce::String& name);

    // Takes the latest reading, a linear peak and whether a clip is held; repaints, and returns
    // true, only when the drawing changes.
    bool setReading(float peakLevel, bool clipping);
    float getShownDecibels() const noexcept { return shownDecibels; }
    bool isShowingClip() const noexcept { return shownClip; }

    void paint(juce::Graphics& g) override;

private:
    const juce::String meterName;
    float shownDecibels = floorDecibels;
    bool shownClip = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LevelMeter)
};

}  // namespace ZelvoUI
