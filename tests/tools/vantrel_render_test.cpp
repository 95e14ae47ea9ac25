// vantrel-render: its command line, an offline render through the real processor, and the
// program's exit codes and messages as a user sees them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "nam/loading/loader.h"
#include "tests/processor/isolated_settings_folder.h"
#include "tests/support/audio_files.h"
#include "tools/offline_renderer.h"
#include "tools/render_options.h"

namespace {

const float minus18Db = static_cast<float>(std::pow(10.0, -18.0 / 20.0));

struct RenderFiles : ::testing::Test {
    vantrel::test::IsolatedSettingsFolder settingsFolder;
    juce::File folder = settingsFolder.root.getChildFile("render");

    void SetUp() override
    {
        folder.createDirectory();
        file("half.nam").replaceWithText(R"({"version": "0.5.0", "architecture": "Linear",
            "config": {"receptive_field": 1, "bias": false}, "weights": [0.5]})");
        file("broken.nam").replaceWithText(R"({"version": "0.5.0", "architecture": "Linear"})");
        vantrel::test::writeWav(file("unit.wav"), {{1.0f}}, 48000.0, 16);
        std::vector<float> tone(4000);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.5f * std::sin(0.03f * static_cast<float>(i));
        vantrel::test::writeWav(file("di.wav"), {tone}, 48000.0, 32);
        diTrack = tone;
    }

    juce::File file(const char* name) const { return folder.getChildFile(name); }
    std::string path(const char* name) const { return file(name).getFullPathName().toStdString(); }

    // Runs the program; returns its exit code and leaves its error output in `errors`.
    int run(const std::string& arguments)
    {
        const juce::File errorFile = file("stderr.txt");
        const std::string command = std::string(VANTREL_RENDER_PROGRAM) + " " + arguments + " 2>" +
                                    errorFile.getFullPathName().toStdString() + " >/dev/null";
        const int status = std::system(command.c_str());
        errors = errorFile.loadFileAsString().toStdString();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<float> diTrack;
    std::string errors;
};

}  // namespace

TEST(RenderOptions, ReadsEverySetting)
{
    const RenderOptions options = parseRenderArguments(
        {"--model",     "m.nam", "--ir",   "cab.wav", "--input", "-3.5", "--output", "6",      "--threshold", "-100",
         "--gate",      "off",   "--eq",   "on",      "--bass",  "4",    "--middle", "-2",     "--treble",    "20",
         "--ir-active", "off",   "--rate", "96000",   "--block", "64",   "in.wav",   "out.wav"});
    EXPECT_EQ(options.modelFile, "m.nam");
    EXPECT_EQ(options.irFile, "cab.wav");
    EXPECT_EQ(options.inputFile, "in.wav");
    EXPECT_EQ(options.outputFile, "out.wav");
    EXPECT_EQ(options.inputDb, -3.5f);
    EXPECT_EQ(options.outputDb, 6.0f);
    EXPECT_EQ(options.thresholdDb, -100.0f);
    EXPECT_EQ(options.gate, false);
    EXPECT_EQ(options.eq, true);
    EXPECT_EQ(options.bassDb, 4.0f);
    EXPECT_EQ(options.middleDb, -2.0f);
    EXPECT_EQ(options.trebleDb, 20.0f);
    EXPECT_EQ(options.irActive, false);
    EXPECT_EQ(options.sampleRate, 96000.0);
    EXPECT_EQ(options.blockSize, 64);

    const RenderOptions defaults = parseRenderArguments({"in.wav", "--model", "m.nam", "out.wav"});
    EXPECT_FALSE(defaults.gate.has_value());
    EXPECT_FALSE(defaults.sampleRate.has_value());
    EXPECT_EQ(defaults.blockSize, 256);
}

TEST(RenderOptions, RefusesBadCommandLines)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases {
        {{"in.wav", "out.wav"}, "--model is required"},
        {{"--model", "m.nam", "in.wav"}, "give one input and one output file"},
        {{"--model", "m.nam", "a.wav", "b.wav", "c.wav"}, "give one input and one output file"},
        {{"--model", "m.nam", "--bass", "loud", "a.wav", "b.wav"}, "--bass needs a number, not \"loud\""},
        {{"--model", "m.nam", "--bass", "21", "a.wav", "b.wav"}, "--bass must lie between -20 and 20 dB"},
        {{"--model", "m.nam", "--gate", "yes", "a.wav", "b.wav"}, "--gate takes on or off, not \"yes\""},
        {{"--model", "m.nam", "--block", "0", "a.wav", "b.wav"}, "--block must be a whole number from 1 to 65536"},
        {{"--model", "m.nam", "--rate", "100", "a.wav", "b.wav"}, "--rate must lie between 8000 and 768000 Hz"},
        {{"--model", "m.nam", "--volume", "3", "a.wav", "b.wav"}, "unknown option --volume"},
        {{"--model", "m.nam", "a.wav", "b.wav", "--ir"}, "--ir needs a value"},
    };
    for (const auto& [arguments, message] : cases) {
        try {
            parseRenderArguments(arguments);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const UsageError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
}

TEST_F(RenderFiles, RendersThroughModelAndCabinetAsFloatWav)
{
    RenderOptions options;
    options.modelFile = path("half.nam");
    options.irFile = path("unit.wav");
    options.inputFile = path("di.wav");
    options.outputFile = path("out.wav");
    options.gate = false;
    options.blockSize = 100;  // the track is not a whole number of blocks
    double lastProgress = 0.0;
    renderOffline(options, [&](double fraction) {
        EXPECT_GE(fraction, lastProgress);
        lastProgress = fraction;
    });
    EXPECT_EQ(lastProgress, 1.0);

    const auto rendered = vantrel::test::readWav(file("out.wav"));
    EXPECT_EQ(rendered.sampleRate, 48000.0);
    EXPECT_EQ(rendered.bitsPerSample, 32u);
    EXPECT_TRUE(rendered.floatingPoint);
    ASSERT_EQ(rendered.channels.size(), 1u);
    ASSERT_EQ(rendered.channels[0].size(), diTrack.size());
    for (size_t i = 0; i < diTrack.size(); ++i)
        ASSERT_NEAR(rendered.channels[0][i], 0.5f * minus18Db * diTrack[i], 1e-6f) << i;
}

TEST_F(RenderFiles, ProcessingRateResamplesTheTrack)
{
    RenderOptions options;
    options.modelFile = path("half.nam");
    options.inputFile = path("di.wav");
    options.outputFile = path("out.wav");
    options.gate = false;
    options.sampleRate = 96000.0;
    renderOffline(options, nullptr);
    const auto rendered = vantrel::test::readWav(file("out.wav"));
    EXPECT_EQ(rendered.sampleRate, 96000.0);
    EXPECT_NEAR(static_cast<double>(rendered.channels[0].size()), 2.0 * diTrack.size(), 2.0);
    // Sample 2k at 96 kHz is about sample k at 48 kHz (the interpolator shifts it a little).
    EXPECT_NEAR(rendered.channels[0][2000], 0.5f * diTrack[1000], 5e-3f);
}

TEST_F(RenderFiles, ProgramExitsWithClearErrors)
{
    const std::string files = " " + path("di.wav") + " " + path("out.wav");
    EXPECT_EQ(run("--model " + path("half.nam") + " --gate off" + files), 0) << errors;
    EXPECT_TRUE(file("out.wav").existsAsFile());

    EXPECT_EQ(run("--model " + path("missing.nam") + files), 1);
    EXPECT_NE(errors.find("Model file not found: " + path("missing.nam")), std::string::npos) << errors;

    EXPECT_EQ(run("--model " + path("half.nam") + " " + path("nothing.wav") + " " + path("out.wav")), 1);
    EXPECT_NE(errors.find("Input file not found"), std::string::npos) << errors;

    // A broken model reports the engine's own message.
    std::string engineMessage;
    try {
        nam::load_model(path("broken.nam"));
    } catch (const std::exception& error) {
        engineMessage = error.what();
    }
    ASSERT_FALSE(engineMessage.empty());
    EXPECT_EQ(run("--model " + path("broken.nam") + files), 1);
    EXPECT_NE(errors.find(engineMessage), std::string::npos) << errors;

    EXPECT_EQ(run("--model " + path("half.nam") + " --eq maybe" + files), 2);
    EXPECT_NE(errors.find("usage: vantrel-render"), std::string::npos) << errors;
}
