#pragma once
// The tuner, laid over the amplifier face while it is open: the note played with its octave,
// its frequency, and how far off it is on a scale of ±50 cents, with a mark that lights within
// ±2 cents; a switch for muting the output while tuning, and a button that closes it.
// Message thread only. While shown, a timer follows the processor's input with a pitch tracker
// every 30 ms (about half a millisecond per look at 48 kHz); hidden, it does nothing.
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

#include "processor/musical_pitch.h"
#include "processor/pitch_tracker.h"
#include "processor/zelvo_nam_audio_processor.h"

class TunerOverlay : public juce::Component, private juce::Timer {
public:
    explicit TunerOverlay(ZelvoNAMAudioProcessor& processor);
    ~TunerOverlay() override;

    // Takes the tracker's latest reading; the timer calls it while the tuner shows. When the
    // note stops, the last one stays, dimmed, until the next.
    void refresh();

    // The note shown, if any, and whether it is playing now rather than held.
    std::optional<MusicalPitch> getShownPitch() const;
    bool isShowingLivePitch() const noexcept { return live; }
    juce::ToggleButton& getMuteButton() noexcept { return muteButton; }
    juce::Button& getCloseButton() noexcept { return closeButton; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

private:
    void timerCallback() override { refresh(); }
    void paintNote(juce::Graphics& g, const MusicalPitch& pitch, juce::Colour colour) const;
    void paintScale(juce::Graphics& g, const MusicalPitch* pitch) const;

    ZelvoNAMAudioProcessor& processor;
    PitchTracker tracker;
    std::optional<double> shownFrequency;
    bool live = false;
    juce::ToggleButton muteButton {"Mute output while tuning"};
    juce::TextButton closeButton {"Close"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TunerOverlay)
};
