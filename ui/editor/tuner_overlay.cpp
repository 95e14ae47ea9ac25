/*
 * Draws the tuner face and keeps it current. A timer runs only while the overlay is visible and
 * calls refresh every 30 ms. Each call asks the pitch tracker, built on the processor's tuner
 * input, for a frequency. A reading is stored and marks the face live; no reading keeps the last
 * frequency and clears live, so paint shows that note dimmed. paint turns the stored frequency
 * into a MusicalPitch and draws the note, a frequency and cents line, and the cents scale with its
 * needle. The two buttons write straight to the processor's tuner mute and tuner active settings.
 */
#include "ui/editor/tuner_overlay.h"

#include <cmath>

#include "ui/look/theme.h"

namespace {

// Timer period in milliseconds, passed to startTimer each time the overlay becomes visible.
constexpr int refreshMs = 30;

// Layout in the overlay's own pixels, laid out for the 800 × 334 it covers; the editor's scale
// applies on top.
constexpr float noteCentreY = 92.0f;
constexpr float noteHeight = 104.0f;
constexpr float octaveHeight = 40.0f;
constexpr float detailY = 150.0f;
constexpr float detailHeight = 20.0f;
constexpr float scaleHalfWidth = 300.0f;
constexpr float scaleY = 236.0f;
constexpr float tickHeight = 12.0f;
constexpr float centreTickHeight = 26.0f;
constexpr float scaleLabelHeight = 16.0f;
constexpr float needleWidth = 5.0f;
constexpr float needleHeight = 52.0f;
constexpr float inTuneMarkSize = 16.0f;
// Cents at each end of the scale. xOf maps ±50 cents to ±scaleHalfWidth pixels from the centre, so
// one cent is 6 pixels.
constexpr float maximumCents = 50.0f;
// Half-width in cents of the shaded zone behind the centre tick. At 6 pixels a cent, ±2 cents
// spans 24 pixels.
constexpr float inTuneCents = 2.0f;
constexpr int controlRowHeight = 24;
constexpr int controlMargin = 16;
constexpr int muteButtonWidth = 260;
constexpr int closeButtonWidth = 90;
// Alpha used for the note and detail text while the note is held rather than live.
constexpr float heldAlpha = 0.35f;

// Rounds to whole cents and puts a plus sign only above zero. 3.4 gives "+3 cents", -0.4 rounds to
// 0 and gives "0 cents", and -7.6 gives "-8 cents".
juce::String signedCents(double cents)
{
    const auto rounded = juce::roundToInt(cents);
    return (rounded > 0 ? "+" : "") + juce::String(rounded) + " cents";
}

}  // namespace

// The tracker is built from the processor's tuner input in the initializer list, before the
// buttons are wired.
TunerOverlay::TunerOverlay(ZelvoNAMAudioProcessor& processorToUse)
    : processor(processorToUse),
      tracker(processorToUse.getTunerInput())
{
    // It hides the face entirely: nothing behind the scale to read it against.
    setOpaque(true);
    // The switch starts from the processor's current setting without a notification, so
    // construction writes nothing back to the processor.
    muteButton.setToggleState(processor.getTunerMutesOutput(), juce::dontSendNotification);
    // Each click writes the new toggle state to the processor. The close button only clears the
    // processor's tuner flag, and the overlay is hidden when the editor next reads that flag.
    muteButton.onClick = [this] { processor.setTunerMutesOutput(muteButton.getToggleState()); };
    closeButton.onClick = [this] { processor.setTunerActive(false); };
    muteButton.setComponentID("tunerMute");
    closeButton.setComponentID("tunerClose");
    addAndMakeVisible(muteButton);
    addAndMakeVisible(closeButton);
    // Clicks on the face below must not reach the controls it covers.
    setInterceptsMouseClicks(true, true);
}

TunerOverlay::~TunerOverlay()
{
    // Stops the periodic refresh before the tracker and buttons are destroyed.
    stopTimer();
}

// Repaints on every live reading and once on the change from live to held. Example: live, then no
// reading, repaints once; a second empty reading finds live already false and does not repaint
// again.
void TunerOverlay::refresh()
{
    const auto frequency = tracker.update();
    const bool nowLive = frequency.has_value();
    if (nowLive)
        shownFrequency = frequency;
    if (nowLive || live != nowLive)
        repaint();
    // live is written after the comparison above, so the change test sees the previous state.
    live = nowLive;
}

// Worked out from the stored frequency on each call. It is empty until the first reading after
// construction.
std::optional<MusicalPitch> TunerOverlay::getShownPitch() const
{
    if (!shownFrequency)
        return std::nullopt;
    return MusicalPitch::fromFrequency(*shownFrequency);
}

void TunerOverlay::visibilityChanged()
{
    // The timer runs only while visible, so the tracker is not polled while the tuner is closed.
    // The mute switch is read again because the processor's setting may have changed while hidden.
    if (isVisible()) {
        // Whatever the mute was set to elsewhere (another instance's editor) shows.
        muteButton.setToggleState(processor.getTunerMutesOutput(), juce::dontSendNotification);
        startTimer(refreshMs);
    } else {
        stopTimer();
    }
}

void TunerOverlay::resized()
{
    // Both buttons share one row 16 pixels above the bottom edge. At a height of 334 the row's top
    // is 334 - 16 - 24 = 294; mute sits at the left margin and close is aligned to the right.
    const int rowY = getHeight() - controlMargin - controlRowHeight;
    muteButton.setBounds(controlMargin, rowY, muteButtonWidth, controlRowHeight);
    closeButton.setBounds(getWidth() - controlMargin - closeButtonWidth, rowY, closeButtonWidth, controlRowHeight);
}

void TunerOverlay::paint(juce::Graphics& g)
{
    const auto& theme = ZelvoUI::Theme::get();
    // Full alpha is forced because the component is declared opaque, so every pixel must be
    // painted.
    g.fillAll(theme.backgroundColour.withAlpha(1.0f));

    const auto pitch = getShownPitch();
    // Before any reading there is no note: a dash, a prompt, and the bare scale with no needle and
    // an unlit mark.
    if (!pitch) {
        g.setColour(theme.dimTextColour);
        g.setFont(juce::Font(noteHeight, juce::Font::bold));
        g.drawText("-", juce::Rectangle<float>(0.0f, noteCentreY - noteHeight / 2, (float) getWidth(), noteHeight),
                   juce::Justification::centred, false);
        g.setFont(juce::Font(detailHeight));
        g.drawText("Play a string", juce::Rectangle<float>(0.0f, detailY, (float) getWidth(), detailHeight),
                   juce::Justification::centred, false);
        paintScale(g, nullptr);
        return;
    }

    // The note takes the state colour when in tune. A held note keeps that colour choice but fades
    // to heldAlpha.
    const auto textColour = pitch->isInTune() ? theme.stateColour : theme.textColour;
    paintNote(g, *pitch, live ? textColour : textColour.withAlpha(heldAlpha));

    g.setColour(live ? theme.dimTextColour : theme.dimTextColour.withAlpha(heldAlpha));
    g.setFont(juce::Font(detailHeight));
    // For example, 110 Hz with a pitch 3.4 cents sharp reads "110.00 Hz    +3 cents".
    const auto detail = juce::String(*shownFrequency, 2) + " Hz    " + signedCents(pitch->cents);
    g.drawText(detail, juce::Rectangle<float>(0.0f, detailY, (float) getWidth(), detailHeight),
               juce::Justification::centred, false);
    // A held note passes nullptr, so the scale is drawn without a needle and with the mark unlit,
    // even if the held pitch was in tune.
    paintScale(g, live ? &*pitch : nullptr);
}

// Measures the name and the octave in their own fonts and centres the name alone. The octave hangs
// 4 pixels to its right, raised 1.3 octave heights from the foot of the name box. With the name
// box from y 40 to 144, the octave box runs from 92 to 132.
void TunerOverlay::paintNote(juce::Graphics& g, const MusicalPitch& pitch, juce::Colour colour) const
{
    // The String is built from the name's data pointer and size together, so the text is taken to
    // exactly that length.
    const juce::String name(pitch.noteName().data(), pitch.noteName().size());
    const juce::String octave(pitch.octave);
    const juce::Font noteFont(noteHeight, juce::Font::bold);
    const juce::Font octaveFont(octaveHeight, juce::Font::bold);
    const float noteWidth = noteFont.getStringWidthFloat(name);
    const float octaveWidth = octaveFont.getStringWidthFloat(octave);
    // The name centred, its octave after it at the foot of the letters.
    const float left = getWidth() / 2.0f - noteWidth / 2.0f;
    const float top = noteCentreY - noteHeight / 2.0f;
    g.setColour(colour);
    g.setFont(noteFont);
    g.drawText(name, juce::Rectangle<float>(left, top, noteWidth, noteHeight), juce::Justification::centred, false);
    g.setFont(octaveFont);
    g.drawText(octave,
               juce::Rectangle<float>(left + noteWidth + 4.0f, top + noteHeight - octaveHeight * 1.3f, octaveWidth,
                                      octaveHeight),
               juce::Justification::centredLeft, false);
}

// With a null pitch it draws the zone, line, ticks, labels and an unlit mark, then returns before
// the needle.
void TunerOverlay::paintScale(juce::Graphics& g, const MusicalPitch* pitch) const
{
    const auto& theme = ZelvoUI::Theme::get();
    const float centreX = getWidth() / 2.0f;
    // Maps cents to x. At an 800-pixel width, -50 gives 100, 0 gives 400 and +25 gives 550.
    const auto xOf = [&](double cents) { return centreX + (float) cents / maximumCents * scaleHalfWidth; };

    // The in-tune zone, then the ticks every 10 cents with labels at the ends, the quarters
    // and the centre.
    g.setColour(theme.stateColour.withAlpha(0.25f));
    // The zone rises from the scale line to the height of the centre tick and spans xOf(-2) to
    // xOf(2), 24 pixels wide.
    g.fillRect(juce::Rectangle<float>(xOf(-inTuneCents), scaleY - centreTickHeight, xOf(inTuneCents) - xOf(-inTuneCents),
                                      centreTickHeight));
    g.setColour(theme.dimTextColour);
    g.fillRect(juce::Rectangle<float>(xOf(-maximumCents), scaleY, 2.0f * scaleHalfWidth, 2.0f));
    // Eleven ticks at 10-cent steps; only the centre tick is drawn at centreTickHeight.
    for (int cents = -50; cents <= 50; cents += 10) {
        const float height = cents == 0 ? centreTickHeight : tickHeight;
        g.fillRect(juce::Rectangle<float>(xOf(cents) - 1.0f, scaleY - height, 2.0f, height));
    }
    g.setFont(juce::Font(scaleLabelHeight));
    for (int cents : {-50, -25, 0, 25, 50}) {
        // Each label sits in a 60-pixel box centred on its tick, so +50 at x 700 spans 670 to 730.
        const auto text = (cents > 0 ? "+" : "") + juce::String(cents);
        g.drawText(text, juce::Rectangle<float>(xOf(cents) - 30.0f, scaleY + 6.0f, 60.0f, scaleLabelHeight),
                   juce::Justification::centred, false);
    }

    // The in-tune mark above the centre lights within ±2 cents.
    const bool inTune = pitch != nullptr && pitch->isInTune();
    // The mark's centre sits 42 pixels above the scale line: 26 for the centre tick plus 16 for
    // the mark's own size.
    const auto mark = juce::Rectangle<float>(inTuneMarkSize, inTuneMarkSize)
                          .withCentre({centreX, scaleY - centreTickHeight - inTuneMarkSize});
    g.setColour(inTune ? theme.stateColour : theme.dimTextColour.withAlpha(0.3f));
    g.fillEllipse(mark);

    if (pitch == nullptr)
        return;
    // The needle is clamped to the scale's ends, so a pitch 80 cents sharp pins at the +50 tick
    // instead of leaving the scale.
    const float needleX = xOf(juce::jlimit(-(double) maximumCents, (double) maximumCents, pitch->cents));
    g.setColour(inTune ? theme.stateColour : theme.accentColour);
    // The needle spans y 192 to 244 and reaches 8 pixels below the scale line. Its corner radius
    // is half its width, so both ends are round.
    g.fillRoundedRectangle(
        juce::Rectangle<float>(needleX - needleWidth / 2.0f, scaleY - needleHeight + 8.0f, needleWidth, needleHeight),
        needleWidth / 2.0f);
}
