// Asset selector: the prepared folder menu, library changes with and without the current file,
// arrows at the ends of a folder, the remembered asset per folder, and a rendering.
#include <gtest/gtest.h>

#include "tests/support/message_loop.h"
#include "tests/ui/library_tree.h"
#include "tests/ui/rendering.h"
#include "ui/controls/asset_selector.h"
#include "ui/look/main_look_and_feel.h"
#include "ui/look/theme.h"

namespace {

using vantrel::test::LibraryTree;

// The GUI initialiser is declared first, so it is built before the look-and-feel and selector and
// destroyed after them.
struct AssetSelectorTest : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce;
    ZelvoUI::MainLookAndFeel lookAndFeel;
    AssetSelector selector;
    // Every file passed to onAssetSelected, in order; tests use it to check that only user steps
    // and fallbacks report, never files given by the caller.
    std::vector<juce::File> reported;

    AssetSelectorTest()
    {
        selector.setLookAndFeel(&lookAndFeel);
        // A width of 734 and a row height of 30 produce the bounds checked in
        // LaysOutTwoRowsAndDrawsThem.
        selector.setSize(734, 30);
        selector.setRowHeight(30);
        selector.onAssetSelected = [this](const juce::File& file) { reported.push_back(file); };
    }
    // Clears the selector's look-and-feel pointer before the members are destroyed.
    ~AssetSelectorTest() override { selector.setLookAndFeel(nullptr); }

    // The scan runs in the background; wait until its library shows.
    void setLibrary(const juce::Array<juce::File>& roots, const juce::String& pattern, const juce::File& current)
    {
        selector.setLibrary(roots, pattern, current);
        // Polls at most 500 times, running the message loop for 10 ms each time (about five
        // seconds), so results delivered as messages can arrive.
        for (int wait = 0; wait < 500 && selector.isScanning(); ++wait)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        ASSERT_FALSE(selector.isScanning()) << "the scan did not finish";
    }

    // Clicks run from a later message, as a user's do.
    static void click(juce::Button& button)
    {
        // triggerClick posts the click; delivering pending messages runs it before the test
        // continues.
        button.triggerClick();
        ASSERT_TRUE(vantrel::test::deliverPendingMessages());
    }

    juce::String shown() const
    {
        // Returns "folder / asset", the two buttons' texts.
        return selector.getFolderButton().getButtonText() + " / " + selector.getAssetButton().getButtonText();
    }

    void chooseFolderItem(const juce::String& text)
    {
        // Section headers are skipped, so a root header that shares a name with a folder is never
        // picked. Calling action acts as if that menu row had been chosen.
        for (const auto& item : selector.getFolderMenuItems())
            if (item.text == text && !item.isSectionHeader) {
                item.action();
                return;
            }
        FAIL() << "no folder item " << text;
    }
};

// Fender holds only Twin and no assets, so the chain is joined as "Fender - Twin". Marshall has
// its own asset and a subfolder, so it expands into an "assets in this folder" row and JCM.
// loose.nam sits directly in its root and is not offered.
TEST_F(AssetSelectorTest, FolderMenuJoinsChainsAndOffersAFoldersOwnAssets)
{
    LibraryTree amps {"Fender/Twin/clean.nam"};
    LibraryTree more {"Marshall/plexi.nam", "Marshall/JCM/800.nam", "Marshall/JCM/900.nam", "Bogner/ecstasy.nam",
                      "loose.nam"};
    // The missing third root is expected to add no section at all.
    setLibrary({amps.root, more.root, amps / "missing"}, "*.nam", {});

    juce::StringArray rows;
    // Each row is indented two spaces per depth, with " +" when expandable and " (header)" when
    // its itemID is 0.
    for (const auto& item : selector.getFolderMenuItems())
        rows.add(juce::String::repeatedString("  ", item.depth) + item.text + (item.expandable ? " +" : "") +
                 (item.itemID != 0 ? "" : " (header)"));
    EXPECT_EQ(rows.joinIntoString("\n"), amps.root.getFileName() +
                                             " (header)\n"
                                             "Fender - Twin\n" +
                                             more.root.getFileName() +
                                             " (header)\n"
                                             "Bogner\n"
                                             "Marshall +\n"
                                             "  assets in this folder\n"
                                             "  JCM");
    const auto& items = selector.getFolderMenuItems();
    // items[1] is the joined chain row, which takes Twin's path as its id.
    EXPECT_EQ(items[1].id, (amps / "Fender/Twin").getFullPathName()) << "a chain is identified by its last folder";
    EXPECT_EQ(items.back().parentId, (more / "Marshall").getFullPathName());
    // No current file was given, so the first asset of the first root is shown.
    EXPECT_EQ(shown(), "Fender - Twin / clean") << "the first asset of the first root was selected";
}

TEST_F(AssetSelectorTest, NewLibraryKeepsTheCurrentFileOrSelectsAndReportsTheFirstAsset)
{
    LibraryTree tree {"Amps/a.nam", "Amps/b.nam", "Clean/c.nam"};
    // The given current file is shown; the next check confirms it is not reported.
    setLibrary({tree.root}, "*.nam", tree / "Clean/c.nam");
    EXPECT_EQ(shown(), "Clean / c");
    EXPECT_TRUE(reported.empty()) << "showing the given file reports nothing";

    // The library changes, the current file stays: still shown, still nothing reported.
    tree.add("Clean/d.nam");
    // An empty current file on a rescan keeps the file already shown while it still exists.
    setLibrary({tree.root}, "*.nam", {});
    EXPECT_EQ(shown(), "Clean / c");
    EXPECT_TRUE(reported.empty());

    // The current file vanished: the first asset of the first folder is selected and reported.
    (tree / "Clean/c.nam").deleteFile();
    // c.nam is gone, so the selector falls back to the first folder's first asset and reports it
    // as the only entry.
    setLibrary({tree.root}, "*.nam", {});
    EXPECT_EQ(shown(), "Amps / a");
    EXPECT_EQ(reported, std::vector<juce::File> {tree / "Amps/a.nam"});
    EXPECT_EQ(selector.getCurrentFile(), tree / "Amps/a.nam");

    // setCurrentFile shows a library file in its folder, a file elsewhere under its own folder's
    // name with no arrows, and for no file says that nothing is chosen; it reports none of them.
    selector.setCurrentFile(tree / "Clean/d.nam");
    EXPECT_EQ(shown(), "Clean / d");
    LibraryTree elsewhere {"Downloads/lead.nam"};
    // A file outside the library is shown under its parent folder's name, with both arrows
    // disabled.
    selector.setCurrentFile(elsewhere / "Downloads/lead.nam");
    EXPECT_EQ(shown(), "Downloads / lead");
    EXPECT_FALSE(selector.getPreviousButton().isEnabled() || selector.getNextButton().isEnabled());
    selector.setCurrentFile({});
    EXPECT_EQ(shown(), "Choose a folder / Nothing loaded");
    // The one report is still the fallback above; setCurrentFile reports nothing.
    EXPECT_EQ(reported.size(), 1u);

    // A file elsewhere stays shown when the library changes: it is what plays.
    selector.setCurrentFile(elsewhere / "Downloads/lead.nam");
    // A file outside the library survives a rescan, and again nothing is reported.
    setLibrary({tree.root}, "*.nam", {});
    EXPECT_EQ(shown(), "Downloads / lead");
    EXPECT_EQ(reported.size(), 1u);
}

TEST_F(AssetSelectorTest, TheFactorySectionFollowsTheLibraryAndIsNeverChosenForTheUser)
{
    LibraryTree factory {"Vantrel Drive.nam", "Vantrel Clean.nam", "Extra/Bright.nam"};
    LibraryTree amps {"Fender/clean.nam"};
    // Set before any library. The factory root becomes a header, a "Factory" row for its two
    // top-level files, and an "Extra" row.
    selector.setFactorySection("Factory", factory.root);
    const auto menuRows = [&] {
        juce::StringArray rows;
        for (const auto& item : selector.getFolderMenuItems())
            rows.add(item.text + (item.itemID != 0 ? "" : " (header)"));
        return rows.joinIntoString(", ");
    };

    // Without folders of the user's own, only the factory is offered, and nothing is chosen.
    setLibrary({}, "*.nam", {});
    EXPECT_EQ(menuRows(), "Factory (header), Factory, Extra");
    EXPECT_EQ(shown(), "Choose a folder / Nothing loaded");
    EXPECT_TRUE(reported.empty());
    chooseFolderItem("Factory");
    // Choosing Factory selects the first file by name, so "Vantrel Clean" comes before "Vantrel
    // Drive", and reports it.
    EXPECT_EQ(shown(), "Factory / Vantrel Clean");
    EXPECT_EQ(reported, std::vector<juce::File> {factory / "Vantrel Clean.nam"});

    // With them, the user's folders come first and a missing current file falls back to theirs.
    reported.clear();
    // gone.nam does not exist, so the fallback is the user's first asset, not a factory one.
    setLibrary({amps.root}, "*.nam", amps / "gone.nam");
    EXPECT_EQ(menuRows(), amps.root.getFileName() + " (header), Fender, Factory (header), Factory, Extra");
    EXPECT_EQ(reported, std::vector<juce::File> {amps / "Fender/clean.nam"});
    selector.setCurrentFile(factory / "Vantrel Drive.nam");
    EXPECT_EQ(shown(), "Factory / Vantrel Drive");
    // Drive is second in the Factory folder after Clean, so previous is enabled.
    EXPECT_TRUE(selector.getPreviousButton().isEnabled());
}

TEST_F(AssetSelectorTest, ANewerLibraryReplacesOneStillBeingScanned)
{
    LibraryTree first {"Old/old.nam"};
    LibraryTree second {"New/new.nam"};
    // Calls the selector directly without waiting, so the first scan is still running when the
    // second starts.
    selector.setLibrary({first.root}, "*.nam", {});
    EXPECT_TRUE(selector.isScanning());
    setLibrary({second.root}, "*.nam", {});
    // An extra 50 ms lets any late result from the first scan arrive, so the checks show that it
    // is ignored.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(shown(), "New / new");
    EXPECT_EQ(reported, std::vector<juce::File> {second / "New/new.nam"}) << "the older scan reports nothing";
}

TEST_F(AssetSelectorTest, ShowsItIsScanningUntilTheLibraryArrives)
{
    LibraryTree tree {"Amps/a.nam", "Amps/b.nam"};
    selector.setLibrary({tree.root}, "*.nam", {});
    // While the scan runs, the folder row reads "Scanning...", the asset row is empty and the
    // arrows stay disabled.
    EXPECT_EQ(shown(), "Scanning... / ");
    EXPECT_FALSE(selector.getNextButton().isEnabled());
    setLibrary({tree.root}, "*.nam", {});
    EXPECT_EQ(shown(), "Amps / a");
    EXPECT_TRUE(selector.getNextButton().isEnabled());
}

TEST_F(AssetSelectorTest, NothingToOfferSaysHowToAddAFolderAndLeadsThere)
{
    // stray.nam lies in the root and Amps holds only a text file, so no folder qualifies.
    LibraryTree tree {"stray.nam", "Amps/readme.txt"};
    int asked = 0;
    selector.onShowLibraryFolders = [&asked] { ++asked; };
    setLibrary({tree.root, tree / "missing"}, "*.nam", {});
    EXPECT_EQ(shown(), "No folders found: click to add a library folder / No assets found");
    EXPECT_FALSE(selector.getPreviousButton().isEnabled());
    EXPECT_FALSE(selector.getNextButton().isEnabled());
    EXPECT_TRUE(reported.empty());
    EXPECT_TRUE(selector.getFolderMenuItems().empty());

    // The rows as the user clicks them: the selector's first two children.
    for (int row = 0; row < 2; ++row)
        click(dynamic_cast<juce::Button&>(*selector.getChildComponent(row)));
    EXPECT_EQ(asked, 2) << "either row opens the library folders";
}

TEST_F(AssetSelectorTest, ArrowsStepWithinTheFolderWithoutWrapping)
{
    LibraryTree tree {"Amps/1.nam", "Amps/2.nam", "Amps/3.nam", "Solo/only.nam"};
    setLibrary({tree.root}, "*.nam", tree / "Amps/1.nam");
    auto& previous = selector.getPreviousButton();
    auto& next = selector.getNextButton();
    // Shows "<" or "-" for previous, then ">" or "-" for next.
    const auto arrows = [&] { return juce::String(previous.isEnabled() ? "<" : "-") + (next.isEnabled() ? ">" : "-"); };
    // The selection starts on the first of three assets, so only next is enabled.
    EXPECT_EQ(arrows(), "->");

    click(next);
    EXPECT_EQ(shown() + " " + arrows(), "Amps / 2 <>");
    click(next);
    EXPECT_EQ(shown() + " " + arrows(), "Amps / 3 <-");
    click(next);
    // A third next at the last asset changes nothing and reports nothing.
    EXPECT_EQ(shown(), "Amps / 3") << "no wrap-around to the first asset";
    click(previous);
    click(previous);
    click(previous);
    EXPECT_EQ(shown() + " " + arrows(), "Amps / 1 ->");
    // Four reports for six clicks: the next at the last asset and the third previous at the first
    // asset each report nothing.
    EXPECT_EQ(reported, (std::vector<juce::File> {tree / "Amps/2.nam", tree / "Amps/3.nam", tree / "Amps/2.nam",
                                                  tree / "Amps/1.nam"}));

    chooseFolderItem("Solo");
    // With a single asset, both arrows are off.
    EXPECT_EQ(shown() + " " + arrows(), "Solo / only --") << "one asset: both arrows off";
}

TEST_F(AssetSelectorTest, ReturningToAFolderSelectsTheAssetChosenThereLastTime)
{
    LibraryTree tree {"Amps/1.nam", "Amps/2.nam", "Cabs/x.nam", "Cabs/y.nam"};
    setLibrary({tree.root}, "*.nam", {});
    // Amps/2 becomes the remembered asset for Amps.
    click(selector.getNextButton());
    chooseFolderItem("Cabs");
    // Cabs has no remembered asset yet, so its first asset is shown.
    EXPECT_EQ(shown(), "Cabs / x");
    chooseFolderItem("Amps");
    EXPECT_EQ(shown(), "Amps / 2");
    // Returning restores Amps/2 and reports it, because the playing file changes.
    EXPECT_EQ(reported.back(), tree / "Amps/2.nam");
}

TEST_F(AssetSelectorTest, LaysOutTwoRowsAndDrawsThem)
{
    LibraryTree tree {"Amps/Fender/Twin/clean.nam", "Amps/Fender/Twin/dirty.nam"};
    setLibrary({tree.root}, "*.nam", {});
    // Two 30 px rows plus a 4 px gap give a height of 64.
    EXPECT_EQ(selector.getHeight(), 64);
    EXPECT_EQ(selector.getFolderButton().getBounds(), juce::Rectangle<int>(0, 0, 734, 30));
    // The asset row ends 4 px before the previous arrow: 734 minus two 30 px arrows and two 4 px
    // gaps leaves 666.
    EXPECT_EQ(selector.getAssetButton().getBounds(), juce::Rectangle<int>(0, 34, 666, 30));
    EXPECT_EQ(selector.getPreviousButton().getBounds(), juce::Rectangle<int>(670, 34, 30, 30));
    EXPECT_EQ(selector.getNextButton().getBounds(), juce::Rectangle<int>(704, 34, 30, 30));

    // The product's field colour on a panel-grey backdrop, as on the amplifier face.
    const auto savedTheme = ZelvoUI::Theme::get();
    // The theme is a shared singleton, so it is copied first and restored straight after
    // rendering, keeping the dark background out of other tests.
    ZelvoUI::Theme::get().backgroundColour = juce::Colour(0xff080808);
    const auto image = vantrel::test::renderComponent(selector, juce::Colour(0xff505050));
    ZelvoUI::Theme::get() = savedTheme;
    vantrel::test::writeTestImage(image, "asset_selector");
    // The enabled next arrow is drawn brighter than the disabled previous arrow.
    const auto centreOf = [&](const juce::Component& c) {
        return image.getPixelAt(c.getBounds().getCentreX(), c.getBounds().getCentreY());
    };
    // The selection is clean, the first of two assets, so previous is disabled and next enabled;
    // their centre pixels must differ in brightness by more than 0.3.
    EXPECT_GT(centreOf(selector.getNextButton()).getBrightness(),
              centreOf(selector.getPreviousButton()).getBrightness() + 0.3f);
    // Folder and asset names are written on the left of their rows.
    const auto textIn = [&](juce::Rectangle<int> area) {
        // Finds the bounding box of the bright pixels inside the given row area.
        return vantrel::test::boundsOfPixels(image.getClippedImage(area), vantrel::test::isBright);
    };
    EXPECT_LT(textIn({0, 0, 734, 30}).getX(), 20);
    EXPECT_LT(textIn({0, 34, 666, 30}).getX(), 20);
}

}  // namespace
