// Reading impulse-response files: channel mixing, real cabinet files, and files that are refused.
#include "processor/ir_slot.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/audio_files.h"
#include "tests/support/temporary_folder.h"

namespace {

struct IRFiles : ::testing::Test {
    juce::File folder {juce::String(vantrel::test::makeTemporaryFolder("vantrel-ir-files"))};
    void TearDown() override { folder.deleteRecursively(); }
};

}  // namespace

TEST_F(IRFiles, StereoFilesAreAveragedIntoOneChannel)
{
    const juce::File file = folder.getChildFile("stereo.wav");
    vantrel::test::writeWav(file, {{1.0f, 0.5f, -0.25f}, {0.5f, 0.5f, 0.25f}}, 96000.0);
    const MonoImpulseResponse impulse = readImpulseResponse(file.getFullPathName().toStdString());
    EXPECT_EQ(impulse.sampleRate, 96000.0);
    EXPECT_EQ(impulse.samples, (std::vector<float> {0.75f, 0.5f, 0.0f}));
}

TEST_F(IRFiles, RealCabinetFilesAreRead)
{
    struct Case {
        const char* name;
        size_t frames;
    };
    for (const Case& c : {Case {"cab-44k-16bit-mono.wav", 5063}, Case {"cab-44k-float-stereo.wav", 1612}}) {
        const std::string path = std::string(VANTREL_TEST_DATA_DIR) + "/" + c.name;
        const MonoImpulseResponse impulse = readImpulseResponse(path);
        EXPECT_EQ(impulse.sampleRate, 44100.0) << c.name;
        EXPECT_EQ(impulse.samples.size(), c.frames) << c.name;
        float peak = 0.0f;
        for (float s : impulse.samples)
            peak = std::max(peak, std::abs(s));
        EXPECT_GT(peak, 0.01f) << c.name;
        EXPECT_LE(peak, 1.0f) << c.name;
    }
}

TEST_F(IRFiles, MissingEmptyAndNonAudioFilesAreRefused)
{
    const juce::File text = folder.getChildFile("notes.wav");
    text.replaceWithText("this is not audio");
    const juce::File empty = folder.getChildFile("empty.wav");
    vantrel::test::writeWav(empty, {{}}, 48000.0);
    for (const juce::File& file : {folder.getChildFile("missing.wav"), text, empty, folder})
        EXPECT_THROW(readImpulseResponse(file.getFullPathName().toStdString()), std::runtime_error)
            << file.getFileName();
}
