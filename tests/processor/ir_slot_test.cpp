// Reading impulse-response files: channel mixing, real cabinet files, and files that are refused.
#include "processor/ir_slot.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "processor/ir_convolver.h"
#include "tests/support/audio_files.h"
#include "tests/support/fifo.h"
#include "tests/support/wav_bytes.h"
#include "tests/support/temporary_folder.h"

namespace {

struct IRFiles : ::testing::Test {
    // Each test gets its own temporary folder, which TearDown deletes along with all its files.
    juce::File folder {juce::String(vantrel::test::makeTemporaryFolder("vantrel-ir-files"))};
    void TearDown() override { folder.deleteRecursively(); }
};

}  // namespace

TEST_F(IRFiles, StereoFilesAreAveragedIntoOneChannel)
{
    const juce::File file = folder.getChildFile("stereo.wav");
    // Two channels of three frames each; their averages are (1+0.5)/2 = 0.75, (0.5+0.5)/2 = 0.5
    // and (-0.25+0.25)/2 = 0.
    vantrel::test::writeWav(file, {{1.0f, 0.5f, -0.25f}, {0.5f, 0.5f, 0.25f}}, 96000.0);
    const MonoImpulseResponse impulse = readImpulseResponse(file.getFullPathName().toStdString());
    // The file's own rate is reported, and the samples come back unresampled.
    EXPECT_EQ(impulse.sampleRate, 96000.0);
    EXPECT_EQ(impulse.samples, (std::vector<float> {0.75f, 0.5f, 0.0f}));
}

TEST_F(IRFiles, RealCabinetFilesAreRead)
{
    struct Case {
        const char* name;
        size_t frames;
    };
    // These are the frame counts of the two data files; the stereo one comes back averaged into a
    // single channel of 1612 frames.
    for (const Case& c : {Case {"cab-44k-16bit-mono.wav", 5063}, Case {"cab-44k-float-stereo.wav", 1612}}) {
        const std::string path = std::string(VANTREL_TEST_DATA_DIR) + "/" + c.name;
        const MonoImpulseResponse impulse = readImpulseResponse(path);
        EXPECT_EQ(impulse.sampleRate, 44100.0) << c.name;
        EXPECT_EQ(impulse.samples.size(), c.frames) << c.name;
        float peak = 0.0f;
        for (float s : impulse.samples)
            peak = std::max(peak, std::abs(s));
        // A peak between 0.01 and 1 shows the samples were scaled to floats, neither lost to
        // silence nor left as raw integers.
        EXPECT_GT(peak, 0.01f) << c.name;
        EXPECT_LE(peak, 1.0f) << c.name;
    }
}

TEST_F(IRFiles, MissingEmptyAndNonAudioFilesAreRefused)
{
    const juce::File text = folder.getChildFile("notes.wav");
    text.replaceWithText("this is not audio");
    const juce::File empty = folder.getChildFile("empty.wav");
    // One channel with no frames.
    vantrel::test::writeWav(empty, {{}}, 48000.0);
    // The folder itself, a directory, is refused just like the missing, text and empty files.
    for (const juce::File& file : {folder.getChildFile("missing.wav"), text, empty, folder})
        EXPECT_THROW(readImpulseResponse(file.getFullPathName().toStdString()), std::runtime_error)
            << file.getFileName();
}

TEST_F(IRFiles, AHeaderClaimingMoreThanTheFileHoldsAllocatesOnlyWhatIsThere)
{
    namespace wav = vantrel::test::wav_bytes;
    const juce::File file = folder.getChildFile("claims-200-MB.wav");
    const wav::Format format;  // 16-bit mono, 48 kHz
    // The data chunk's header claims 200 << 20 bytes, that is 209,715,200, while only two 16-bit
    // samples follow it.
    wav::writeBytes(file.getFullPathName().toStdString(),
                    wav::wavFile({{"fmt ", format.body()}, {"data", wav::samples16({0x4000, 0xC000}), 200u << 20}}));
    const MonoImpulseResponse impulse = readImpulseResponse(file.getFullPathName().toStdString());
    ASSERT_GE(impulse.samples.size(), 2u);
    // A 16-bit mono frame takes 2 bytes, so the file's size divided by 2 bounds how many frames it
    // can really hold.
    EXPECT_LE(impulse.samples.size(), static_cast<size_t>(file.getSize() / 2)) << "no more frames than bytes allow";
    // 0x4000 is 16384 on a 32768 full scale, giving 0.5; 0xC000 read as signed 16-bit is -16384,
    // giving -0.5.
    EXPECT_EQ(impulse.samples[0], 0.5f);
    EXPECT_EQ(impulse.samples[1], -0.5f);
}

TEST_F(IRFiles, OnlyTheFramesThatCanReachTheTapsAreRead)
{
    // Ten seconds at 96 kHz: at most 8192 taps at the lowest processing rate can use any of it.
    const juce::File file = folder.getChildFile("long.wav");
    // 960000 frames is 10 s at 96 kHz.
    vantrel::test::writeWav(file, {std::vector<float>(960000, 0.25f)}, 96000.0);
    const MonoImpulseResponse impulse = readImpulseResponse(file.getFullPathName().toStdString());
    // Reading stops at sourceFramesNeeded for the file's rate rather than going through the whole
    // file.
    EXPECT_EQ(static_cast<long long>(impulse.samples.size()), IRConvolver::sourceFramesNeeded(96000.0));
    EXPECT_LT(impulse.samples.size(), 960000u);

    // Converted to the lowest rate, 8000 Hz, the shortened read still fills all maximumLength
    // taps.
    const IRConvolver convolver(impulse.samples, impulse.sampleRate, 8000.0, 1, 64);
    EXPECT_EQ(convolver.getWeights().size(), static_cast<size_t>(IRConvolver::maximumLength))
        << "still enough for every tap at the lowest rate";
}

TEST_F(IRFiles, RatesOutsideTheAudioRangeAndNonFilesAreRefusedPromptly)
{
    for (const double rate : {1.0, 7999.0, 768001.0}) {
        const juce::File file = folder.getChildFile("rate.wav");
        // The same file is rewritten for each rate before it is read.
        vantrel::test::writeWav(file, {{1.0f, 0.5f}}, rate);
        EXPECT_THROW(readImpulseResponse(file.getFullPathName().toStdString()), std::runtime_error) << rate;
    }

    const std::string fifo = folder.getChildFile("cabinet.wav").getFullPathName().toStdString();
    // Opening a FIFO for reading blocks until a writer appears. The reader must refuse this one as
    // not a regular file, with the path in the message, within 5 seconds.
    vantrel::test::makeFifo(fifo);
    const auto outcome = vantrel::test::errorOfReadingFifo(
        fifo, [&] { readImpulseResponse(fifo); }, std::chrono::seconds(5));
    EXPECT_TRUE(outcome.finishedInTime) << "a FIFO must not hold the loader thread";
    EXPECT_EQ(outcome.message, "Not a regular file: " + fifo);
}
