// Library folders window: its layout at the first size and when resized, the folder list
// editor's layout, adding and removing folders, the close paths, and a rendered list.
#include <gtest/gtest.h>

#include "tests/ui/library_tree.h"
#include "tests/ui/rendering.h"
#include "tests/support/message_loop.h"
#include "ui/windows/library_paths_window.h"
#include "ui/look/main_look_and_feel.h"

namespace {

using vantrel::test::LibraryTree;

// The two vectors record every list the window reports, one entry per report, so tests can count
// reports and inspect each list. closes counts calls to the owner's close callback.
struct LibraryPathsWindowTest : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce;
    ZelvoUI::MainLookAndFeel lookAndFeel;
    LibraryTree folders {"Amps/a.nam", "Cabs/c.wav", "More/m.nam"};
    std::vector<juce::Array<juce::File>> namLists, irLists;
    int closes = 0;

    // As in the product, whose editor makes its look and feel the default.
    LibraryPathsWindowTest() { juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel); }
    ~LibraryPathsWindowTest() override { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }

    std::unique_ptr<LibraryPathsWindow> open()
    {
        // The window opens with Amps as the only model folder and Cabs as the only IR folder.
        return std::make_unique<LibraryPathsWindow>(
            juce::Array<juce::File> {folders / "Amps"}, juce::Array<juce::File> {folders / "Cabs"},
            [this](const juce::Array<juce::File>& roots) { namLists.push_back(roots); },
            [this](const juce::Array<juce::File>& roots) { irLists.push_back(roots); }, [this] { ++closes; });
    }

    // Bounds in the window's content holder.
    static juce::Rectangle<int> inContent(juce::Component& child) { return child.getBoundsInParent(); }
};

TEST_F(LibraryPathsWindowTest, LaysOutTheEditorsAndOkAtTheFirstSizeAndWhenResized)
{
    auto window = open();
    // Worked layout: editors are 388 wide, which is 420 less two 16 px margins. The model editor
    // runs from y 28 to 147 and the IR editor starts 32 px lower at 179. The IR editor ends at
    // 298, which is 356 − 16 − 42. OK sits at y 314 with its right edge at 404.
    EXPECT_EQ(window->getContentLocalBounds().getWidth(), 420);
    EXPECT_EQ(window->getContentLocalBounds().getHeight(), 356);
    EXPECT_EQ(inContent(window->getModelFolderEditor()), juce::Rectangle<int>(16, 28, 388, 119));
    EXPECT_EQ(inContent(window->getIrFolderEditor()), juce::Rectangle<int>(16, 179, 388, 119));
    EXPECT_EQ(inContent(window->getOkButton()).getY(), 314);
    EXPECT_EQ(inContent(window->getOkButton()).getRight(), 420 - 16);
    vantrel::test::writeTestImage(vantrel::test::renderComponent(*window, juce::Colour(0xff080808)),
                                  "library_paths_window");

    // The editors share the height around the 32 px gap; the lower one takes the odd pixel.
    for (const auto& [width, height] : std::vector<std::pair<int, int>> {{360, 360}, {1000, 800}, {500, 451}}) {
        // At the first size, 356 − 28 − 58 leaves 270; the 32 px gap takes 32 of it, and the 238
        // left splits into 119 each. An odd remainder puts the extra pixel in the IR editor.
        window->setSize(width, height);
        const auto model = inContent(window->getModelFolderEditor());
        const auto ir = inContent(window->getIrFolderEditor());
        EXPECT_EQ(ir.getY() - model.getBottom(), 32) << width << " x " << height;
        EXPECT_TRUE(ir.getHeight() == model.getHeight() || ir.getHeight() == model.getHeight() + 1)
            << width << " x " << height << ": " << model.getHeight() << " and " << ir.getHeight();
        EXPECT_EQ(ir.getBottom(), window->getContentLocalBounds().getHeight() - 16 - 42);
        EXPECT_EQ(model.getWidth(), window->getContentLocalBounds().getWidth() - 32);
    }
}

TEST_F(LibraryPathsWindowTest, EditorLaysOutTitleListAndButtons)
{
    // At 388 by 119 the title takes 24 rows and the list 59 more, ending at 83. The buttons sit at
    // y 93, each 76 wide, with 4 px between them.
    PathListEditor editor("NAM Model Folders");
    editor.setSize(388, 119);
    EXPECT_EQ(editor.getTitleLabel().getBounds(), juce::Rectangle<int>(0, 0, 388, 24));
    EXPECT_EQ(editor.getList().getBounds(), juce::Rectangle<int>(0, 24, 388, 59));
    EXPECT_EQ(editor.getAddButton().getBounds(), juce::Rectangle<int>(2, 93, 76, 24));
    EXPECT_EQ(editor.getRemoveButton().getBounds(), juce::Rectangle<int>(82, 93, 76, 24));
    // Squeezed below its parts, nothing gets a negative size.
    editor.setSize(100, 30);
    // At 30 px high the list height stops at 0 instead of going negative, and the remove button
    // shrinks to 16 px.
    EXPECT_EQ(editor.getList().getHeight(), 0);
    EXPECT_EQ(editor.getRemoveButton().getWidth(), 16);
}

TEST_F(LibraryPathsWindowTest, AddingAndRemovingReportTheWholeList)
{
    auto window = open();
    auto& models = window->getModelFolderEditor();
    models.addChosenFolder(folders / "Amps");
    models.addChosenFolder(folders / "Amps/a.nam");
    models.addChosenFolder(folders / "missing");
    // Adding a folder already listed, a file or a missing folder reports nothing.
    EXPECT_TRUE(namLists.empty()) << "a listed folder, a file and a missing folder change nothing";

    window->getIrFolderEditor().addChosenFolder(folders / "Amps");
    ASSERT_EQ(irLists.size(), 1u) << "the same folder may go in the other list";
    // Each report holds the whole list with the new folder appended, not just the folder added.
    EXPECT_EQ(irLists[0], (juce::Array<juce::File> {folders / "Cabs", folders / "Amps"}));

    models.addChosenFolder(folders / "More");
    ASSERT_EQ(namLists.size(), 1u);
    EXPECT_EQ(namLists[0], (juce::Array<juce::File> {folders / "Amps", folders / "More"}));

    models.removeSelectedFolder();
    // Removing with no row selected reports nothing.
    EXPECT_EQ(namLists.size(), 1u) << "nothing selected, nothing removed";
    models.getList().selectRow(0);
    models.removeSelectedFolder();
    models.getList().selectRow(0);
    models.removeSelectedFolder();
    // Two removals from row 0 make the second and third reports: first only More is left, then
    // nothing.
    ASSERT_EQ(namLists.size(), 3u);
    EXPECT_EQ(namLists[1], juce::Array<juce::File> {folders / "More"});
    EXPECT_TRUE(namLists[2].isEmpty()) << "removing the last folder reports an empty list";
    EXPECT_EQ(models.getNumRows(), 0);
}

TEST_F(LibraryPathsWindowTest, OkTheCloseCrossAndTheWindowSystemAllCallTheOwnersClose)
{
    auto window = open();
    // A click runs from a later message, as a user's does.
    window->getOkButton().triggerClick();
    EXPECT_TRUE(vantrel::test::runMessageLoopUntil([&] { return closes == 1; }, 10000)) << "OK";
    for (auto* child : window->getChildren())
        if (auto* cross = dynamic_cast<ZelvoUI::PopupWindow::CloseButton*>(child))
            cross->triggerClick();
    EXPECT_TRUE(vantrel::test::runMessageLoopUntil([&] { return closes == 2; }, 10000)) << "the close cross";
    window->userTriedToCloseWindow();
    EXPECT_EQ(closes, 3);
    EXPECT_TRUE(window->getOkButton().isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(window->getDesktopScaleFactor(), 1.0f);
}

TEST_F(LibraryPathsWindowTest, LongPathsAreShortenedAndNeverScrollSideways)
{
    PathListEditor editor("IR Folders");
    editor.setSize(388, 119);
    // Twelve repeats of the segment build a path far wider than the 388 px list.
    const auto longPath =
        folders.add(juce::String::repeatedString("a very long folder name/", 12) + "x.wav").getParentDirectory();
    editor.setPaths({folders / "Cabs", longPath});
    editor.getList().selectRow(1);
    const auto image = vantrel::test::renderComponent(editor, juce::Colour(0xff202022));
    vantrel::test::writeTestImage(image, "path_list_editor");
    EXPECT_FALSE(editor.getList().getHorizontalScrollBar().isVisible());
    // The selected row is filled in the selection colour; the text stops short of the right edge.
    const auto listTop = editor.getList().getY();
    // Rows are 22 px high, so row 1 starts 22 below the list's top and y + 11 is its middle.
    // Column 380 lies near the right edge, past the text.
    EXPECT_EQ(image.getPixelAt(380, listTop + 22 + 11), juce::Colour(0xff00427e));
    const auto text = vantrel::test::boundsOfPixels(image.getClippedImage({0, listTop + 22, 388, 22}),
                                                    [](juce::Colour c) { return c.getBrightness() > 0.9f; });
    EXPECT_GT(text.getRight(), 300);
    EXPECT_LE(text.getRight(), 388 - 4);
}

}  // namespace
