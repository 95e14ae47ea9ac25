// The product editor: its size at each scale and the stored scale, the whole editor rendered,
// the bubbles setting, how automatic update-check results reach the user, the factory sounds
// in both selectors, dropped files and folders, a failed load's message, the tuner opened by
// anyone, and the level meters. (Windows and
// dialogs on the desktop need a display: the end-to-end run covers those.)
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "tests/support/message_loop.h"
#include "tests/support/tones.h"
#include "tests/ui/editor/editor_fixture.h"
#include "tests/ui/library_tree.h"
#include "tests/ui/rendering.h"
#include "processor/parameter_table.h"
#include "ui/editor/library_roots.h"
#include "ui/editor/zelvo_nam_audio_processor_editor.h"
#include "ui/look/theme.h"

namespace {

using vantrel::test::EditorFixture;

struct EditorTest : EditorFixture {
    std::unique_ptr<ZelvoNAMAudioProcessorEditor> open()
    {
        return std::unique_ptr<ZelvoNAMAudioProcessorEditor>(
            static_cast<ZelvoNAMAudioProcessorEditor*>(ZelvoNAMAudioProcessorEditor::create(processor)));
    }

    juce::var storedScale() { return processor.getSettings()->getValue("Scale"); }

    // Until both selectors show the library they were last given.
    static void waitForScans(ZelvoNAMAudioProcessorEditor& editor)
    {
        auto& main = editor.getMainComponent();
        ASSERT_TRUE(vantrel::test::runMessageLoopUntil(
            [&] { return !main.modelSelector().isScanning() && !main.irSelector().isScanning(); }, 10000))
            << "the library scans did not finish";
    }

    static juce::String shown(const AssetSelector& selector)
    {
        return selector.getFolderButton().getButtonText() + " / " + selector.getAssetButton().getButtonText();
    }

    static juce::StringArray sectionHeaders(const AssetSelector& selector)
    {
        juce::StringArray headers;
        for (const auto& item : selector.getFolderMenuItems())
            if (item.isSectionHeader)
                headers.add(item.text);
        return headers;
    }

    // Where a component of the panel lies in the editor's coordinates.
    static juce::Point<int> centreOf(ZelvoNAMAudioProcessorEditor& editor, const juce::Component& component)
    {
        return editor.getLocalArea(&component, component.getLocalBounds()).getCentre();
    }

    // Lets the loads requested so far finish and a block swap them in, as the audio thread would,
    // then lets the editor's timer see the outcome.
    void settleLoads(ZelvoNAMAudioProcessorEditor& editor)
    {
        ASSERT_TRUE(processor.waitForPendingLoads(std::chrono::seconds(10)));
        juce::AudioBuffer<float> buffer(2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
        editor.timerCallback();
    }

    const juce::File data {VANTREL_TEST_DATA_DIR};

    template <typename Type> static Type* findDescendant(juce::Component& parent, const juce::String& id)
    {
        for (auto* child : parent.getChildren()) {
            if (child->getComponentID() == id)
                return dynamic_cast<Type*>(child);
            if (auto* found = findDescendant<Type>(*child, id))
                return found;
        }
        return nullptr;
    }
};

TEST_F(EditorTest, OpensAtItsDesignSizeTimesTheStoredScale)
{
    {
        auto editor = open();
        EXPECT_EQ(editor->getWidth(), 800);
        EXPECT_EQ(editor->getHeight(), 358);
        EXPECT_EQ((double) storedScale(), 1.0) << "the default scale is stored";
        EXPECT_TRUE(processor.getSettings()->containsKey("Scale"));
        vantrel::test::writeTestImage(vantrel::test::renderComponent(*editor), "editor-1.0");
    }
    processor.getSettings()->setValue("Scale", 1.5);
    auto editor = open();
    EXPECT_EQ(editor->getWidth(), 1200);
    EXPECT_EQ(editor->getHeight(), 537);
    vantrel::test::writeTestImage(vantrel::test::renderComponent(*editor), "editor-1.5");

    // Choosing the same scale again changes nothing on screen but is stored.
    processor.getSettings()->setValue("Scale", 2.0);
    editor->setScale(true, 1.5f);
    EXPECT_EQ(editor->getWidth(), 1200);
    EXPECT_EQ((double) storedScale(), 1.5);
    // A drag in progress is not stored.
    editor->setScale(false, 1.1f);
    EXPECT_EQ(editor->getWidth(), 880);
    EXPECT_EQ((double) storedScale(), 1.5);
}

TEST_F(EditorTest, AStoredScaleOutsideTheStepsIsBroughtIntoThem)
{
    // A hand-edited or damaged file must not leave the window too small to reach its menu.
    const std::pair<juce::var, float> cases[] = {
        {0.0, 0.75f}, {-2.0, 0.75f}, {0.5, 0.75f}, {1000.0, 2.0f}, {2.5, 2.0f}, {"big", 0.75f}, {1.3, 1.3f},
    };
    for (const auto& [stored, applied] : cases) {
        processor.getSettings()->setValue("Scale", stored);
        auto editor = open();
        EXPECT_EQ(editor->getScale(), applied) << stored.toString();
        EXPECT_EQ(editor->getWidth(), juce::roundToInt(800 * applied)) << stored.toString();
        EXPECT_EQ((float) (double) storedScale(), applied) << stored.toString();
    }
}

TEST_F(EditorTest, WholeEditorShowsThePanelBelowTheToolbar)
{
    auto editor = open();
    const auto image = vantrel::test::renderComponent(*editor);
    // The toolbar strip is the product's near-black; the panel below it is not.
    EXPECT_EQ(image.getPixelAt(600, 12), juce::Colour(0xff080808));
    const auto panelArea = image.getClippedImage({0, 24, 800, 334});
    EXPECT_FALSE(vantrel::test::boundsOfPixels(panelArea, vantrel::test::isBright).isEmpty());
    auto* toolBar = findDescendant<juce::Component>(*editor, "menu");
    ASSERT_NE(toolBar, nullptr);
    EXPECT_EQ(editor->getLocalArea(toolBar, toolBar->getLocalBounds()), juce::Rectangle<int>(778, 1, 22, 22));
}

// A host shows the editors of two instances at once and closes them in any order: the editor
// left keeps the product's look, as the default look and feel and in the Theme's images.
TEST_F(EditorTest, AnEditorLeftOpenKeepsItsLookWhenAnotherCloses)
{
    ZelvoNAMAudioProcessor secondProcessor;
    auto first = open();
    const auto before = vantrel::test::renderComponent(*first);
    auto second = std::unique_ptr<ZelvoNAMAudioProcessorEditor>(
        static_cast<ZelvoNAMAudioProcessorEditor*>(ZelvoNAMAudioProcessorEditor::create(secondProcessor)));
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &second->getLookAndFeel()) << "the newest editor's";

    second = nullptr;
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &first->getLookAndFeel());
    EXPECT_TRUE(ZelvoUI::Theme::get().toolbarImage.isValid());
    const auto after = vantrel::test::renderComponent(*first);
    int changedPixels = 0;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            changedPixels += before.getPixelAt(x, y) != after.getPixelAt(x, y);
    EXPECT_EQ(changedPixels, 0) << "the editor left open looks as it did";

    first = nullptr;
    EXPECT_FALSE(ZelvoUI::Theme::get().toolbarImage.isValid()) << "the images go with the last editor";
}

TEST_F(EditorTest, StoredBubbleChoiceReachesTheMenu)
{
    processor.getSettings()->setValue("Bubble", false);
    auto editor = open();
    auto* toolBar = findDescendant<juce::Component>(*editor, "menu");
    ASSERT_NE(toolBar, nullptr);
    auto& bar = dynamic_cast<ZelvoUI::BaseToolBar&>(*toolBar->getParentComponent());
    bool ticked = true;
    for (juce::PopupMenu::MenuItemIterator it(bar.createMainMenu()); it.next();)
        if (it.getItem().text == "Show bubbles")
            ticked = it.getItem().isTicked;
    EXPECT_FALSE(ticked);
}

TEST_F(EditorTest, UpdateResultsReachTheUserAsTheyShould)
{
    auto editor = open();
    auto* notification = findDescendant<juce::Button>(*editor, "notification");
    ASSERT_NE(notification, nullptr);

    // Automatic: only an offered download shows, as a note in the toolbar. (Dialogs of manual
    // checks need a display: the end-to-end run covers them.)
    VersionChecking::VersionResult failed {"Couldn't connect", {}, false, false};
    editor->checkForUpdatesCallback(failed, true);
    VersionChecking::VersionResult latest {"You've got the lastest version.", {}, true, true};
    editor->checkForUpdatesCallback(latest, true);
    EXPECT_FALSE(notification->isVisible());
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << "and no dialog";
    VersionChecking::VersionResult offered {"New version available 1.1.0", "https://example.org/vantrel", false, true};
    editor->checkForUpdatesCallback(offered, true);
    EXPECT_TRUE(notification->isVisible());
    EXPECT_EQ(notification->getButtonText(), "New version available 1.1.0");
    EXPECT_EQ(notification->getRight(), 778) << "it ends where the menu button starts";
}

TEST_F(EditorTest, FactorySoundsShowInBothSelectorsBesideTheUsersFolders)
{
    vantrel::test::LibraryTree factory;
    data.getChildFile("wavenet-small-crlf.nam").copyFileTo(factory.add("models/Vantrel Drive.nam"));
    data.getChildFile("wavenet-standard.nam").copyFileTo(factory.add("models/Vantrel Clean.nam"));
    data.getChildFile("cab-44k-16bit-mono.wav").copyFileTo(factory.add("cabinets/Vantrel 4x12.wav"));
    data.getChildFile("cab-44k-float-stereo.wav").copyFileTo(factory.add("cabinets/Vantrel 1x12.wav"));
    processor.setFactoryContent(FactoryContent(factory.root));
    processor.loadFirstStartContent();

    auto editor = open();
    ASSERT_NO_FATAL_FAILURE(waitForScans(*editor));
    auto& main = editor->getMainComponent();
    EXPECT_EQ(shown(main.modelSelector()), "Factory / Vantrel Drive") << "a first start plays the driven amp";
    EXPECT_EQ(shown(main.irSelector()), "Factory / Vantrel 4x12");
    EXPECT_EQ(sectionHeaders(main.modelSelector()), juce::StringArray({"Factory"}));
    EXPECT_EQ(sectionHeaders(main.irSelector()), juce::StringArray({"Factory"}));

    // Folders of the user's own come first; the factory stays, and so does what plays.
    vantrel::test::LibraryTree mine {"Amps/lead.nam", "Cabs/room.wav"};
    editor->addLibraryFolder(mine.root);
    ASSERT_NO_FATAL_FAILURE(waitForScans(*editor));
    const juce::StringArray both {mine.root.getFileName(), juce::String("Factory")};
    EXPECT_EQ(sectionHeaders(main.modelSelector()), both);
    EXPECT_EQ(sectionHeaders(main.irSelector()), both);
    EXPECT_EQ(shown(main.modelSelector()), "Factory / Vantrel Drive");
    // The factory is never a library folder the user could edit.
    auto& settings = *processor.getSettings();
    EXPECT_EQ(ZelvoUI::LibraryRoots::read(settings, ZelvoUI::LibraryRoots::modelKey),
              juce::Array<juce::File>({mine.root}));
    EXPECT_EQ(ZelvoUI::LibraryRoots::read(settings, ZelvoUI::LibraryRoots::impulseResponseKey),
              juce::Array<juce::File>({mine.root}));
}

TEST_F(EditorTest, DroppedFilesLoadAsWhatTheHalfTheyLandOnPlays)
{
    vantrel::test::LibraryTree downloads;
    const auto model = downloads.add("Amps/lead.nam");
    const auto cabinet = downloads.add("Cabs/room.wav");
    const auto text = downloads.add("notes.txt");
    // Real files: one that failed to load would no longer count as requested.
    data.getChildFile("wavenet-small-crlf.nam").copyFileTo(model);
    data.getChildFile("cab-44k-16bit-mono.wav").copyFileTo(cabinet);
    auto editor = open();
    auto& main = editor->getMainComponent();
    const auto onAmp = centreOf(*editor, main.modelSelector());
    const auto onCabinet = centreOf(*editor, main.irSelector());
    const auto modelMessage = [&] { return main.loadMessage(MainComponent::AssetKind::model).getMessage(); };
    const auto cabinetMessage = [&] { return main.loadMessage(MainComponent::AssetKind::cabinet).getMessage(); };

    const struct {
        juce::File file;
        juce::Point<int> at;
        juce::String requestedModel, requestedCabinet, messageOnAmp, messageOnCabinet;
    } drops[] = {
        {model, onAmp, model.getFullPathName(), {}, {}, {}},
        {cabinet, onCabinet, model.getFullPathName(), cabinet.getFullPathName(), {}, {}},
        // Wrong kinds load nothing and say why, beside the selector they were meant for.
        {model, onCabinet, model.getFullPathName(), cabinet.getFullPathName(), {}, "lead.nam is an amp model"},
        {text, onAmp, model.getFullPathName(), cabinet.getFullPathName(), "notes.txt is not a model", "lead.nam"},
        // A good file clears its own selector's message.
        {cabinet, onCabinet, model.getFullPathName(), cabinet.getFullPathName(), "notes.txt", {}},
    };
    for (const auto& drop : drops) {
        SCOPED_TRACE(drop.file.getFileName() + " at " + drop.at.toString());
        ASSERT_TRUE(editor->isInterestedInFileDrag({drop.file.getFullPathName()}));
        editor->filesDropped({drop.file.getFullPathName()}, drop.at.x, drop.at.y);
        EXPECT_EQ(processor.getRequestedModelPath(), drop.requestedModel);
        EXPECT_EQ(processor.getRequestedIRPath(), drop.requestedCabinet);
        EXPECT_TRUE(drop.messageOnAmp.isEmpty() ? modelMessage().isEmpty() : modelMessage().contains(drop.messageOnAmp))
            << modelMessage();
        EXPECT_TRUE(drop.messageOnCabinet.isEmpty() ? cabinetMessage().isEmpty()
                                                    : cabinetMessage().contains(drop.messageOnCabinet))
            << cabinetMessage();
    }
    // A file from no library folder shows under its own folder's name.
    EXPECT_EQ(shown(main.modelSelector()), "Amps / lead");
    EXPECT_EQ(shown(main.irSelector()), "Cabs / room");

    // A folder dropped on the library folders button joins the lists it has files for.
    vantrel::test::LibraryTree cabinetsOnly {"Mesa/4x12.wav"};
    const auto onLibraryButton = centreOf(*editor, main.libraryFoldersButtonComponent());
    editor->filesDropped({cabinetsOnly.root.getFullPathName()}, onLibraryButton.x, onLibraryButton.y);
    auto& settings = *processor.getSettings();
    EXPECT_TRUE(ZelvoUI::LibraryRoots::read(settings, ZelvoUI::LibraryRoots::modelKey).isEmpty());
    EXPECT_EQ(ZelvoUI::LibraryRoots::read(settings, ZelvoUI::LibraryRoots::impulseResponseKey),
              juce::Array<juce::File>({cabinetsOnly.root}));
    // One whose files lie in it directly would offer nothing: it is refused, and says so.
    vantrel::test::LibraryTree loose {"a.nam", "b.wav"};
    editor->filesDropped({loose.root.getFullPathName()}, onLibraryButton.x, onLibraryButton.y);
    EXPECT_TRUE(cabinetMessage().contains("holds no folders of .nam or .wav files")) << cabinetMessage();
    EXPECT_TRUE(ZelvoUI::LibraryRoots::read(settings, ZelvoUI::LibraryRoots::modelKey).isEmpty());
    // Dropped elsewhere, a folder is refused with a hint.
    editor->filesDropped({cabinetsOnly.root.getFullPathName()}, onAmp.x, onAmp.y);
    EXPECT_TRUE(modelMessage().contains("library folders button")) << modelMessage();
}

TEST_F(EditorTest, AFailedLoadSaysWhyBesideItsSelectorWhichShowsWhatPlays)
{
    processor.prepareToPlay(48000.0, 256);
    vantrel::test::LibraryTree files;
    // A real model that says who it is.
    const auto good = files.add("Amps/good.nam");
    good.replaceWithText(data.getChildFile("wavenet-small-crlf.nam")
                             .loadFileAsString()
                             .replaceFirstOccurrenceOf("{", R"({"metadata": {"name": "Good amp"}, )"));
    const auto broken = files.add("Amps/broken.nam");  // text, not a model
    const auto brokenCabinet = files.add("Cabs/broken.wav");  // text, not audio
    auto editor = open();
    ASSERT_NO_FATAL_FAILURE(waitForScans(*editor));
    auto& main = editor->getMainComponent();
    const auto onAmp = centreOf(*editor, main.modelSelector());
    const auto& message = main.loadMessage(MainComponent::AssetKind::model);

    editor->filesDropped({good.getFullPathName()}, onAmp.x, onAmp.y);
    ASSERT_NO_FATAL_FAILURE(settleLoads(*editor));
    ASSERT_EQ(processor.getLoadedModelPath(), good.getFullPathName());
    EXPECT_FALSE(message.isVisible());
    // Resting on the selector tells what the playing model says of itself.
    EXPECT_TRUE(vantrel::test::runMessageLoopUntil(
        [&] { return main.modelSelector().getCurrentFileTooltip() == "Good amp"; }, 10000))
        << main.modelSelector().getCurrentFileTooltip();

    editor->filesDropped({broken.getFullPathName()}, onAmp.x, onAmp.y);
    EXPECT_EQ(shown(main.modelSelector()), "Amps / broken") << "the choice shows while it loads";
    ASSERT_NO_FATAL_FAILURE(settleLoads(*editor));
    EXPECT_TRUE(message.isVisible());
    EXPECT_TRUE(message.getMessage().startsWith("Could not load broken.nam: ")) << message.getMessage();
    EXPECT_GT(message.getMessage().length(), juce::String("Could not load broken.nam: ").length())
        << "the loader's own words follow";
    EXPECT_EQ(shown(main.modelSelector()), "Amps / good") << "the old model plays on, and the selector says so";

    // The cabinet's own line, under its own selector.
    const auto onCabinet = centreOf(*editor, main.irSelector());
    editor->filesDropped({brokenCabinet.getFullPathName()}, onCabinet.x, onCabinet.y);
    ASSERT_NO_FATAL_FAILURE(settleLoads(*editor));
    const auto& cabinetMessage = main.loadMessage(MainComponent::AssetKind::cabinet);
    EXPECT_TRUE(cabinetMessage.getMessage().startsWith("Could not load broken.wav: ")) << cabinetMessage.getMessage();
    EXPECT_EQ(shown(main.irSelector()), "No folders found: click to add a library folder / No assets found")
        << "no cabinet played before";

    // Each beside its selector, clear of every other control.
    for (const auto& [line, selector] :
         {std::pair {&message, &main.modelSelector()}, std::pair {&cabinetMessage, &main.irSelector()}}) {
        const auto area = line->getBounds();
        EXPECT_EQ(area.getX(), selector->getX());
        EXPECT_GE(area.getY(), selector->getBottom());
        EXPECT_LE(area.getBottom(), main.getHeight());
        for (auto* other : main.getChildren())
            if (other != line && other->isVisible() && dynamic_cast<juce::ImageComponent*>(other) == nullptr)
                EXPECT_FALSE(other->getBounds().intersects(area)) << other->getBounds().toString();
    }
    for (const float scale : {1.0f, 2.0f}) {
        editor->setScale(false, scale);
        vantrel::test::writeTestImage(vantrel::test::renderComponent(*editor),
                                      "editor-load-error-" + juce::String(scale, 1));
    }

    // A later load that works takes the message away.
    editor->filesDropped({good.getFullPathName()}, onAmp.x, onAmp.y);
    ASSERT_NO_FATAL_FAILURE(settleLoads(*editor));
    EXPECT_FALSE(message.isVisible());
    EXPECT_EQ(shown(main.modelSelector()), "Amps / good");
}

TEST_F(EditorTest, TheTunerShowsOverThePanelWhoeverOpensIt)
{
    processor.prepareToPlay(48000.0, 512);
    auto editor = open();
    auto& overlay = editor->getTunerOverlay();
    auto* tunerButton = findDescendant<ZelvoUI::ToolBarButton>(*editor, "tuner");
    ASSERT_NE(tunerButton, nullptr);
    EXPECT_FALSE(overlay.isVisible());

    tunerButton->triggerClick();
    deliverMessages();
    EXPECT_TRUE(processor.isTunerActive());
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_TRUE(tunerButton->isActive());
    EXPECT_EQ(editor->getLocalArea(&overlay, overlay.getLocalBounds()), juce::Rectangle<int>(0, 24, 800, 334))
        << "the whole panel under the toolbar";

    // A MIDI action, say, closes it from the audio thread: the editor follows on its timer.
    processor.setTunerActive(false);
    editor->timerCallback();
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_FALSE(tunerButton->isActive());
    processor.setTunerActive(true);
    editor->timerCallback();
    EXPECT_TRUE(overlay.isVisible());

    // A guitar's low E a little sharp, read by the tuner's own timer.
    const double frequency = vantrel::test::detuned(82.41, 4.0);
    const auto pluck = vantrel::test::pluckedString(frequency, 48000.0, 48000 / 4, 0.0, 7);
    juce::MidiBuffer midi;
    for (size_t start = 0; start + 512 <= pluck.size(); start += 512) {
        juce::AudioBuffer<float> buffer(2, 512);
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom(channel, 0, pluck.data() + start, 512);
        processor.processBlock(buffer, midi);
    }
    ASSERT_TRUE(vantrel::test::runMessageLoopUntil([&] { return overlay.isShowingLivePitch(); }, 10000));
    EXPECT_NEAR(overlay.getShownPitch()->cents, 4.0, 1.0);
    for (const float scale : {0.75f, 1.0f, 2.0f}) {
        editor->setScale(false, scale);
        vantrel::test::writeTestImage(vantrel::test::renderComponent(*editor), "tuner-" + juce::String(scale, 2));
    }

    overlay.getCloseButton().triggerClick();
    deliverMessages();
    editor->timerCallback();
    EXPECT_FALSE(overlay.isVisible());

    // Closing the window while tuning (a host's plug-in window, say) closes the tuner with it:
    // otherwise its mute would silence the track with nothing on screen to lift it.
    processor.setTunerActive(true);
    editor = nullptr;
    EXPECT_FALSE(processor.isTunerActive());
}

TEST_F(EditorTest, MetersShowTheInputAndOutputPeaksAndAHeldClip)
{
    processor.prepareToPlay(48000.0, 512);
    auto editor = open();
    const auto& main = editor->getMainComponent();
    // No model: the input passes to the output, here 6 dB louder, past full scale.
    auto* output = processor.getParameterTree()->getParameter(ParameterIds::output);
    output->setValueNotifyingHost(output->convertTo0to1(6.0f));
    const auto tone = vantrel::test::sineTone(220.0, 48000.0, 512, 0.7f);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block) {
        juce::AudioBuffer<float> buffer(2, 512);
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom(channel, 0, tone.data(), 512);
        processor.processBlock(buffer, midi);
    }
    editor->timerCallback();
    EXPECT_NEAR(main.inputLevelMeter().getShownDecibels(), 20.0f * std::log10(0.7f), 0.25f);
    EXPECT_FALSE(main.inputLevelMeter().isShowingClip());
    EXPECT_GT(main.outputLevelMeter().getShownDecibels(), 0.0f - 0.25f);
    EXPECT_TRUE(main.outputLevelMeter().isShowingClip());
    for (const float scale : {0.75f, 1.0f, 2.0f}) {
        editor->setScale(false, scale);
        vantrel::test::writeTestImage(vantrel::test::renderComponent(*editor), "meters-" + juce::String(scale, 2));
    }
}

}  // namespace
