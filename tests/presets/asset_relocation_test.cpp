// Model and cabinet paths of an imported preset: kept when the file is here, replaced by a file
// of the same name in the library folders of their kind, reported missing otherwise.
#include "presets/asset_relocation.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

namespace {

struct AssetRelocationTest : ::testing::Test {
    juce::File root {juce::String(vantrel::test::makeTemporaryFolder("vantrel-relocation"))};
    juce::File models = root.getChildFile("models");
    juce::File cabinets = root.getChildFile("cabinets");

    AssetRelocationTest()
    {
        for (const char* path : {"models/Amps/Clean/combo.nam", "models/Amps/Lead/stack.nam", "cabinets/Open/4x12.wav",
                                 "elsewhere/here.nam"})
            EXPECT_TRUE(root.getChildFile(path).create()) << path;
    }
    ~AssetRelocationTest() override { root.deleteRecursively(); }

    juce::String path(const char* relative) const { return root.getChildFile(relative).getFullPathName(); }
};

TEST_F(AssetRelocationTest, EachPathIsKeptFoundByNameOrReportedMissing)
{
    const auto here = path("elsewhere/here.nam");
    const struct {
        juce::String key;
        juce::String stored;
        juce::String expected;
        bool missing;
    } cases[] = {
        {"modelFile", here, here, false},  // on this machine: kept, though outside the library
        {"modelFile", "/home/someone/amps/stack.nam", path("models/Amps/Lead/stack.nam"), false},
        {"modelFile", "C:\\Users\\someone\\Models\\combo.nam", path("models/Amps/Clean/combo.nam"), false},
        {"irFile", "/mnt/cabs/4x12.wav", path("cabinets/Open/4x12.wav"), false},
        {"irFile", "/mnt/cabs/combo.nam", "/mnt/cabs/combo.nam", true},  // only the cabinet folders are searched
        {"modelFile", "/gone/nowhere.nam", "/gone/nowhere.nam", true},
        {"modelFile", "", "", false},  // no file: nothing to look for
        {"notes", "/not/a/file", "/not/a/file", true},  // a key with no folders is not searched
    };

    const std::map<juce::String, juce::Array<juce::File>> folders {{"modelFile", {models}}, {"irFile", {cabinets}}};
    for (const auto& c : cases) {
        const auto result = relocateMissingAssets({c.key, c.stored}, folders);
        EXPECT_EQ(result.extraData, juce::StringArray(c.key, c.expected)) << c.stored;
        EXPECT_EQ(result.missing, c.missing ? juce::StringArray(c.stored) : juce::StringArray()) << c.stored;
        const bool replaced = c.stored != c.expected;
        EXPECT_EQ(result.relocated, replaced ? juce::StringArray(c.stored) : juce::StringArray()) << c.stored;
    }
}

}  // namespace
