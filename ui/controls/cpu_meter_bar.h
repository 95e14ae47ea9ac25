#pragma once
// The toolbar's load meter: a small bar filled to the audio thread's smoothed CPU load,
// green, then orange from 60 %, red from 85 %, with the load in percent written over it.
// Message thread only. Allocates nothing once shown.
#include <juce_gui_basics/juce_gui_basics.h>

namespace ZelvoUI {

class CpuMeterBar : public juce::Component {
public:
    CpuMeterBar();

    // Takes the latest figures; repaints, and returns true, only when either moved by more than
    // the meter can show. Only the smoothed load is drawn; the peak only triggers repaints.
    bool setLoad(float smoothedLoad, float peakLoad);

    void paint(juce::Graphics& g) override;

private:
    float shownLoad = 0.0f;
    float lastPeakLoad = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CpuMeterBar)
};

}  // namespace ZelvoUI
