// Where the program looks for its user guide, installed and unpacked.
#include <gtest/gtest.h>

#include "tests/support/temporary_folder.h"
#include "ui/windows/user_guide.h"

namespace {

struct GuideFolders : ::testing::Test {
    // Lower case, so that no folder above the test's own carries the product name.
    juce::File root {vantrel::test::makeTemporaryFolder("guide-lookup")};

    juce::File placeGuide(const juce::String& relativeFolder)
    {
        const auto folder = root.getChildFile(relativeFolder);
        EXPECT_TRUE(folder.createDirectory());
        EXPECT_TRUE(folder.getChildFile("userguide.pdf").replaceWithText("%PDF"));
        return folder;
    }

    ~GuideFolders() override { root.deleteRecursively(); }
};

TEST_F(GuideFolders, InstalledLayoutFindsShareBesideBin)
{
    const auto guideFolder = placeGuide("prefix/share/Vantrel");
    EXPECT_EQ(ZelvoUI::findResourceFolder(root.getChildFile("prefix/bin/Vantrel")), guideFolder);
}

TEST_F(GuideFolders, AFolderNamedAfterTheProductAboveTheProgramWins)
{
    const auto unpacked = placeGuide("Vantrel-1.0.0");
    placeGuide("Vantrel-1.0.0/share/Vantrel");
    EXPECT_EQ(ZelvoUI::findResourceFolder(unpacked.getChildFile("bin/Vantrel")), unpacked);
}

TEST_F(GuideFolders, ShareIsTriedWhenTheProductFolderHoldsNoGuide)
{
    const auto installed = placeGuide("opt/Vantrel/share/Vantrel");
    EXPECT_EQ(ZelvoUI::findResourceFolder(root.getChildFile("opt/Vantrel/bin/Vantrel")), installed);
}

TEST_F(GuideFolders, WithoutAnyGuideTheFolderLookedAtFirstIsNamed)
{
    EXPECT_EQ(ZelvoUI::findResourceFolder(root.getChildFile("Vantrel/bin/Vantrel")), root.getChildFile("Vantrel"));
    // No folder above carries the product name: the walk ends at the root.
    EXPECT_TRUE(ZelvoUI::findResourceFolder(root.getChildFile("usr/bin/Vantrel")).isRoot());
}

}  // namespace
