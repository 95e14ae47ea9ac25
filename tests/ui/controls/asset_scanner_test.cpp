// Asset scanner: recursive matching through links, de-duplication, sorting, grouping, pruning.
#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/ui/library_tree.h"
#include "ui/controls/asset_scanner.h"

namespace {

using vantrel::test::LibraryTree;

// Converts each entry to its path relative to the root, keeping the scanner's order, so one vector
// literal checks both the set of matches and their sort order.
std::vector<juce::String> relativePaths(const std::vector<AssetEntry>& entries, const juce::File& root)
{
    std::vector<juce::String> paths;
    for (const auto& entry : entries)
        paths.push_back(entry.file.getRelativePathFrom(root));
    return paths;
}

// "name[assets](subfolders)", so a whole tree compares in one line.
juce::String describe(const std::vector<AssetFolder>& folders)
{
    // Recurses into subfolders and adds the parenthesised part only when there are any: a leaf
    // folder "Cabs" holding "loose" gives "Cabs[loose]", and a folder with no assets of its own
    // gives "Amps[]".
    juce::StringArray parts;
    for (const auto& folder : folders) {
        juce::StringArray assets;
        for (const auto& asset : folder.assets)
            assets.add(asset.name);
        parts.add(folder.name + "[" + assets.joinIntoString(",") + "]" +
                  (folder.subfolders.empty() ? juce::String() : "(" + describe(folder.subfolders) + ")"));
    }
    return parts.joinIntoString(" ");
}

// "*.nam" matches "zeta.NAM" but not "notes.txt". The expected order puts root files first, then
// each folder's files by name ignoring case (Alpha before zeta), then its subfolders (a/sub after
// a's files), then B and b.
TEST(AssetScanner, FindsMatchingFilesIgnoringCaseAndSortsByFolderThenName)
{
    LibraryTree tree {"b/Lead.nam",  "a/zeta.NAM",     "a/Alpha.nam", "B/crunch.nam",
                      "a/notes.txt", "a/sub/deep.nam", "top.nam"};
    const auto entries = AssetScanner::scan(tree.root, "*.nam");
    EXPECT_EQ(relativePaths(entries, tree.root),
              (std::vector<juce::String> {"top.nam", "a/Alpha.nam", "a/zeta.NAM", "a/sub/deep.nam", "B/crunch.nam",
                                          "b/Lead.nam"}))
        << "folders a, a/sub, then b and B (equal ignoring case, so sorted together by name)";
    // Guards the index below; each entry's name is the file name without its extension.
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[1].name, "Alpha");
}

// A root that does not exist and a root that is a file rather than a folder both give an empty
// result.
TEST(AssetScanner, MissingRootOrFileGivesNothing)
{
    LibraryTree tree {"a/amp.nam"};
    EXPECT_TRUE(AssetScanner::scan(tree / "missing", "*.nam").empty());
    EXPECT_TRUE(AssetScanner::scan(tree / "a/amp.nam", "*.nam").empty());
}

TEST(AssetScanner, FollowsLinksWithoutLoopingOnACycle)
{
    LibraryTree tree {"Amps/clean.nam"};
    LibraryTree elsewhere {"Shared/lead.nam"};
    // A link back up to the root and a link to a folder outside the library.
    ASSERT_EQ(symlink("..", (tree / "Amps/back").getFullPathName().toRawUTF8()), 0);
    // The second link leads outside the library; its file is expected under the link's path,
    // "Linked/lead.nam", not under the target's.
    ASSERT_EQ(
        symlink((elsewhere / "Shared").getFullPathName().toRawUTF8(), (tree / "Linked").getFullPathName().toRawUTF8()),
        0);

    const auto entries = AssetScanner::scan(tree.root, "*.nam");
    EXPECT_EQ(relativePaths(entries, tree.root), (std::vector<juce::String> {"Amps/clean.nam", "Linked/lead.nam"}));
    // Grouping also uses the link's name as the folder name.
    EXPECT_EQ(describe(AssetScanner::groupByFolder(entries, tree.root)), "Amps[clean] Linked[lead]");
}

TEST(AssetScanner, DropsPathsThatDifferOnlyInCase)
{
    // Two paths that differ only in case, plus one other file, must give exactly two entries.
    LibraryTree tree {"Amps/Twin.nam", "Amps/twin.nam", "Amps/Other.nam"};
    const auto entries = AssetScanner::scan(tree.root, "*.nam");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "Other");
    // The surviving spelling is checked ignoring case, so the test holds whichever of the two is
    // kept; "Other" sorts first.
    EXPECT_TRUE(entries[1].name.equalsIgnoreCase("twin"));
}

TEST(AssetScanner, ReadsFolderAndFileNamesAsUtf8)
{
    LibraryTree tree;
    // fromUTF8 builds the non-ASCII names; add returns the created file so it can be compared
    // exactly.
    const auto asset = tree.add(juce::String::fromUTF8("libü/Ampé/Clé.nam"));
    const auto root = tree / juce::String::fromUTF8("libü");
    const auto entries = AssetScanner::scan(root, "*.nam");
    ASSERT_EQ(entries.size(), 1u) << "a root with a non-ASCII name is scanned";
    // Comparing with the created file and checking existsAsFile shows the stored path is the
    // on-disk one, not one re-encoded differently.
    EXPECT_EQ(entries[0].file, asset);
    EXPECT_TRUE(entries[0].file.existsAsFile()) << "the listed path is the one on disk";
    EXPECT_EQ(entries[0].name, juce::String::fromUTF8("Clé"));
    EXPECT_EQ(describe(AssetScanner::groupByFolder(entries, root)), juce::String::fromUTF8("Ampé[Clé]"));
}

TEST(AssetScanner, GroupsIntoASortedPrunedTree)
{
    // Empty holds only text files, and its Deeper subfolder does too, so both are pruned.
    // stray.nam sits in the root and is dropped from the grouping.
    LibraryTree tree {"Amps/Fender/Twin/clean.nam",
                      "Amps/marshall/Plexi.nam",
                      "Amps/marshall/jcm/crunch.nam",
                      "Amps/Empty/readme.txt",
                      "Amps/Empty/Deeper/x.txt",
                      "Cabs/loose.nam",
                      "stray.nam"};
    const auto folders = AssetScanner::groupByFolder(AssetScanner::scan(tree.root, "*.nam"), tree.root);
    // Amps has no assets of its own, so it shows "[]". Fender sorts before marshall because folder
    // names compare ignoring case.
    EXPECT_EQ(describe(folders), "Amps[](Fender[](Twin[clean]) marshall[Plexi](jcm[crunch])) Cabs[loose]")
        << "stray.nam lies in the root and belongs to no folder; Empty holds no asset";
    ASSERT_EQ(folders.size(), 2u);
    // Each folder records its full path, so a group can be traced back to its directory.
    EXPECT_EQ(folders[0].path, (tree / "Amps").getFullPathName());
}

TEST(AssetScanner, StopsInsideALargeFolderWhenAsked)
{
    LibraryTree tree;
    // Two hundred files in one folder, so stopping between folders alone could not pass the check
    // below.
    for (int i = 0; i < 200; ++i)
        tree.add("Big/amp-" + juce::String(i) + ".nam");
    int asked = 0;
    // The callback counts how often it is asked: it returns false for the first ten calls and true
    // from the eleventh. Fewer than ten entries shows it is consulted while a single folder is
    // still being listed.
    const auto entries = AssetScanner::scan(tree.root, "*.nam", [&asked] { return ++asked > 10; });
    EXPECT_LT(entries.size(), 10u) << "a newer scan would wait for the whole folder";
    // Without a callback the same tree yields all 200 files, so the shortfall above comes only
    // from the stop request.
    EXPECT_EQ(AssetScanner::scan(tree.root, "*.nam").size(), 200u);
}

}  // namespace
