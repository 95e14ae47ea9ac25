// The product editor: its size at each scale and the stored scale, the whole editor rendered,
// the bubbles setting, and how automatic update-check results reach the user. (Windows and
// dialogs on the desktop need a display: the end-to-end run covers those.)
#include <gtest/gtest.h>

#include "tests/ui/editor/editor_fixture.h"
#include "tests/ui/rendering.h"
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

}  // namespace
