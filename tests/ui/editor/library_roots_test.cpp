// Library folder lists in the settings: one full path per line, a missing list stored as empty.
#include <gtest/gtest.h>

#include "ui/editor/library_roots.h"

namespace {

// Reading a key that is absent returns no folders and also writes the key back with an empty
// value. The blank line and the relative path are dropped, and the carriage return before the
// final newline is trimmed, so only the two absolute folders remain, in the order they were
// written.
TEST(LibraryRoots, ReadsFullPathsLineByLineAndStoresAMissingListAsEmpty)
{
    juce::PropertySet settings;
    EXPECT_TRUE(ZelvoUI::LibraryRoots::read(settings, ZelvoUI::LibraryRoots::modelKey).isEmpty());
    EXPECT_TRUE(settings.containsKey(ZelvoUI::LibraryRoots::modelKey));
    EXPECT_EQ(settings.getValue(ZelvoUI::LibraryRoots::modelKey), "");

    settings.setValue(ZelvoUI::LibraryRoots::impulseResponseKey,
                      "/music/cabs\n\nrelative/folder\n/music/more cabs\r\n");
    const auto folders = ZelvoUI::LibraryRoots::read(settings, ZelvoUI::LibraryRoots::impulseResponseKey);
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0].getFullPathName(), "/music/cabs");
    EXPECT_EQ(folders[1].getFullPathName(), "/music/more cabs");
}

// Writing joins the full paths with single newlines and adds none after the last, and reading that
// text gives back an array equal to the one written.
TEST(LibraryRoots, WrittenListReadsBackInOrder)
{
    juce::PropertySet settings;
    const juce::Array<juce::File> folders {juce::File("/a/amps"), juce::File("/b/more amps")};
    ZelvoUI::LibraryRoots::write(settings, ZelvoUI::LibraryRoots::modelKey, folders);
    EXPECT_EQ(settings.getValue(ZelvoUI::LibraryRoots::modelKey), "/a/amps\n/b/more amps");
    EXPECT_EQ(ZelvoUI::LibraryRoots::read(settings, ZelvoUI::LibraryRoots::modelKey), folders);
}

}  // namespace
