// The tuner overlay: the note played with its octave and cents, held dimmed when it stops,
// and its mute switch and close button acting on the processor.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tones.h"
#include "tests/ui/editor/editor_fixture.h"
#include "tests/ui/rendering.h"
#include "ui/editor/tuner_overlay.h"

namespace {

// Each test gets the fixture's processor, prepared for 48 kHz in 512-sample blocks, with the
// product's look and feel set as the default so the overlay renders as it does in the editor.
struct TunerOverlayTest : vantrel::test::EditorFixture {
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;
    ZelvoUI::MainLookAndFeel lookAndFeel;

    TunerOverlayTest()
    {
        juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
        processor.prepareToPlay(sampleRate, blockSize);
    }
    // Clears the default before lookAndFeel is destroyed with the fixture, so no component keeps
    // pointing at it.
    ~TunerOverlayTest() override { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }

    // A signal through the processor, block by block as the audio thread plays it, with the
    // overlay looking every 30 ms as its timer does.
    static void play(TunerOverlay& overlay, ZelvoNAMAudioProcessor& processor, const std::vector<float>& signal)
    {
        juce::MidiBuffer midi;
        // At 48 kHz this is 0.03 × 48000 = 1440 samples, so with 512-sample blocks the overlay
        // looks after every third block (1536 samples).
        constexpr int lookEvery = (int) (0.03 * sampleRate);
        int sinceLook = 0;
        // Only whole blocks are played, so a tail shorter than blockSize is dropped.
        for (size_t start = 0; start + blockSize <= signal.size(); start += blockSize) {
            juce::AudioBuffer<float> buffer(2, blockSize);
            // Both channels carry the same mono signal.
            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom(channel, 0, signal.data() + start, blockSize);
            processor.processBlock(buffer, midi);
            if ((sinceLook += blockSize) >= lookEvery) {
                sinceLook = 0;
                overlay.refresh();
            }
        }
        // A last look, so the overlay reflects the final blocks even when fewer than lookEvery
        // samples followed the previous look.
        overlay.refresh();
    }
};

TEST_F(TunerOverlayTest, ShowsTheNotePlayedThenHoldsItWhenItStops)
{
    TunerOverlay overlay(processor);
    overlay.setSize(800, 334);
    overlay.refresh();
    EXPECT_FALSE(overlay.getShownPitch().has_value()) << "nothing played yet";
    vantrel::test::writeTestImage(vantrel::test::renderComponent(overlay), "tuner-waiting");

    // A guitar's A string, 7 cents flat.
    const double frequency = vantrel::test::detuned(110.0, -7.0);
    // 0.2 s at 48 kHz is 9600 samples, played as 18 whole blocks.
    play(overlay, processor, vantrel::test::pluckedString(frequency, sampleRate, (int) (0.2 * sampleRate), 0.0, 1));
    auto shown = overlay.getShownPitch();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(std::string(shown->noteName()), "A");
    EXPECT_EQ(shown->octave, 2);
    EXPECT_NEAR(shown->cents, -7.0, 1.0);
    EXPECT_TRUE(overlay.isShowingLivePitch());
    vantrel::test::writeTestImage(vantrel::test::renderComponent(overlay), "tuner-flat");

    // Tuned up: within two cents the mark above the scale's centre lights green.
    const auto markCentre = juce::Point<int>(400, 194);
    // Before tuning up, the mark's green stays below 120, so the later check above 150 shows that
    // the colour changed.
    EXPECT_LT(vantrel::test::renderComponent(overlay).getPixelAt(markCentre.x, markCentre.y).getGreen(), 120);
    play(overlay, processor, vantrel::test::pluckedString(110.0, sampleRate, (int) (0.2 * sampleRate), 0.0, 2));
    ASSERT_TRUE(overlay.getShownPitch().has_value());
    EXPECT_TRUE(overlay.getShownPitch()->isInTune()) << overlay.getShownPitch()->cents;
    const auto inTune = vantrel::test::renderComponent(overlay);
    const auto mark = inTune.getPixelAt(markCentre.x, markCentre.y);
    EXPECT_GT(mark.getGreen(), 150);
    EXPECT_LT(mark.getRed(), 120);
    vantrel::test::writeTestImage(inTune, "tuner-in-tune");

    // 0.2 s of silence, 9600 zero samples, so the tuner stops hearing a note.
    play(overlay, processor, std::vector<float>((size_t) sampleRate / 5, 0.0f));
    EXPECT_FALSE(overlay.isShowingLivePitch());
    ASSERT_TRUE(overlay.getShownPitch().has_value()) << "the last note stays to read";
    EXPECT_EQ(overlay.getShownPitch()->octave, 2);
}

TEST_F(TunerOverlayTest, MuteSwitchAndCloseButtonActOnTheProcessor)
{
    // The tuner is switched on before the overlay is built, so the overlay starts from an active
    // tuner.
    processor.setTunerActive(true);
    TunerOverlay overlay(processor);
    auto& mute = overlay.getMuteButton();
    EXPECT_TRUE(mute.getToggleState()) << "muting is the default";
    mute.triggerClick();
    // The click's effect on the processor is read only after pending messages are delivered.
    deliverMessages();
    EXPECT_FALSE(processor.getTunerMutesOutput());
    // The choice is also stored in the settings, and the default of true there means a missing key
    // fails this check.
    EXPECT_FALSE(processor.getSettings()->getBoolValue("TunerMutesOutput", true));

    overlay.getCloseButton().triggerClick();
    deliverMessages();
    EXPECT_FALSE(processor.isTunerActive());
}

}  // namespace
