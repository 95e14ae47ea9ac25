// Where the program and a plug-in find the files installed beside them: installed, unpacked
// and in the build tree.
#include <gtest/gtest.h>

#include "system/resource_folder.h"
#include "tests/support/temporary_folder.h"

namespace {

struct ResourceFolders : ::testing::Test {
    // Lower case, so that no folder above the test's own carries the product name.
    juce::File root {vantrel::test::makeTemporaryFolder("resource-lookup")};

    juce::File placeGuide(const juce::String& relativeFolder)
    {
        const auto folder = root.getChildFile(relativeFolder);
        EXPECT_TRUE(folder.createDirectory());
        EXPECT_TRUE(folder.getChildFile("userguide.pdf").replaceWithText("%PDF"));
        return folder;
    }

    juce::File find(const juce::String& binary, const juce::String& wanted = "userguide.pdf") const
    {
        return ZelvoSystem::findResourceFolder(root.getChildFile(binary), wanted);
    }

    ~ResourceFolders() override { root.deleteRecursively(); }
};

TEST_F(ResourceFolders, InstalledLayoutFindsShareBesideBin)
{
    const auto guideFolder = placeGuide("prefix/share/Vantrel");
    EXPECT_EQ(find("prefix/bin/Vantrel"), guideFolder);
}

TEST_F(ResourceFolders, AFolderNamedAfterTheProductAboveTheProgramWins)
{
    const auto unpacked = placeGuide("Vantrel-1.0.0");
    placeGuide("Vantrel-1.0.0/share/Vantrel");
    EXPECT_EQ(find("Vantrel-1.0.0/bin/Vantrel"), unpacked);
}

TEST_F(ResourceFolders, ShareIsTriedWhenTheProductFolderHoldsNoGuide)
{
    const auto installed = placeGuide("opt/Vantrel/share/Vantrel");
    EXPECT_EQ(find("opt/Vantrel/bin/Vantrel"), installed);
}

TEST_F(ResourceFolders, BinariesDeeperDownFindTheShareFolderOfAnAncestor)
{
    const auto shared = root.getChildFile("prefix/share/Vantrel");
    ASSERT_TRUE(shared.getChildFile("factory/models").createDirectory());
    // A plug-in inside its bundle, and a test program two levels below the build tree's share/.
    EXPECT_EQ(find("prefix/lib/vst3/Bundle.vst3/Contents/x86_64-linux/plugin.so", "factory"), shared);
    EXPECT_EQ(find("prefix/tests/ui/tests", "factory"), shared);
    EXPECT_NE(find("prefix/bin/Vantrel", "userguide.pdf"), shared) << "only a folder that holds the wanted name";
}

TEST_F(ResourceFolders, WithoutTheWantedFileTheFolderLookedAtFirstIsNamed)
{
    EXPECT_EQ(find("Vantrel/bin/Vantrel"), root.getChildFile("Vantrel"));
    // No folder above carries the product name: the walk ends at the root.
    EXPECT_TRUE(find("usr/bin/Vantrel").isRoot());
}

}  // namespace
