// vantrel-render: its command line, an offline render through the real processor (a model
// matched to its own rate among them), and the program's exit codes and messages as a user
// sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "nam/loading/loader.h"
#include "processor/rational_resampler.h"
#include "tests/processor/isolated_settings_folder.h"
#include "tests/support/audio_files.h"
#include "tools/offline_renderer.h"
#include "tools/render_options.h"

namespace {

const float minus18Db = static_cast<float>(std::pow(10.0, -18.0 / 20.0));

// Band-limited interpolation of a whole track at another rate (or the same rate, to filter
// it): output sample j is taken at the input's instant j / toRate + shift seconds, as the sum
// of the inputs around it weighted by a sinc with the given cutoff under a 16 ms
// Blackman-Harris window (sidelobes at -92 dB). Offline and in double precision: the
// conversion a real-time converter can only approach.
std::vector<float> convertIdeally(const std::vector<float>& input, double fromRate, double toRate, double cutoff,
                                  double shift = 0.0)
{
    constexpr double halfWidth = 0.008;  // seconds
    const double pi = std::acos(-1.0);
    const auto frames = static_cast<size_t>(static_cast<double>(input.size()) * toRate / fromRate);
    std::vector<float> output(frames);
    for (size_t j = 0; j < frames; ++j) {
        const double time = static_cast<double>(j) / toRate + shift;
        const auto first = static_cast<long>(std::ceil((time - halfWidth) * fromRate));
        const auto last = static_cast<long>(std::floor((time + halfWidth) * fromRate));
        double sum = 0.0;
        for (long i = std::max(0L, first); i <= last && i < static_cast<long>(input.size()); ++i) {
            const double offset = time - static_cast<double>(i) / fromRate;
            const double x = 2.0 * cutoff * offset;
            const double sinc = x == 0.0 ? 1.0 : std::sin(pi * x) / (pi * x);
            const double u = pi * offset / halfWidth;
            const double window =
                0.35875 + 0.48829 * std::cos(u) + 0.14128 * std::cos(2.0 * u) + 0.01168 * std::cos(3.0 * u);
            sum += input[static_cast<size_t>(i)] * (2.0 * cutoff / fromRate) * sinc * window;
        }
        output[j] = static_cast<float>(sum);
    }
    return output;
}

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
        {"--model",     "m.nam", "--ir",   "cab.wav", "--input", "-3.5", "--output",     "6",  "--threshold", "-100",
         "--gate",      "off",   "--eq",   "on",      "--bass",  "4",    "--middle",     "-2", "--treble",    "20",
         "--ir-active", "off",   "--rate", "96000",   "--block", "64",   "--match-rate", "on", "--normalize", "on",
         "--calibrate", "+8.5",  "in.wav", "out.wav"});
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
    EXPECT_TRUE(options.matchRate);
    EXPECT_TRUE(options.normalize);
    EXPECT_EQ(options.calibrateDbu, 8.5);

    const RenderOptions defaults = parseRenderArguments({"in.wav", "--model", "m.nam", "out.wav"});
    EXPECT_FALSE(defaults.gate.has_value());
    EXPECT_FALSE(defaults.sampleRate.has_value());
    EXPECT_EQ(defaults.blockSize, 256);
    EXPECT_FALSE(defaults.matchRate);
    EXPECT_FALSE(defaults.normalize);
    EXPECT_FALSE(defaults.calibrateDbu.has_value());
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
        {{"--model", "m.nam", "--match-rate", "yes", "a.wav", "b.wav"}, "--match-rate takes on or off, not \"yes\""},
        {{"--model", "m.nam", "--calibrate", "hot", "a.wav", "b.wav"}, "--calibrate needs a number, not \"hot\""},
        {{"--model", "m.nam", "--calibrate", "99", "a.wav", "b.wav"}, "--calibrate must lie between -60 and 60 dBu"},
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

TEST_F(RenderFiles, A48kHzModelMatchedAt44kHzPlaysAsItsOwn48kHzRender)
{
    // The standard WaveNet, declared as captured at 48 kHz.
    const juce::String standard =
        juce::File(juce::String(VANTREL_TEST_DATA_DIR) + "/wavenet-standard.nam").loadFileAsString();
    file("wavenet-48k.nam")
        .replaceWithText("{\"sample_rate\": 48000, " + standard.fromFirstOccurrenceOf("{", false, false));

    // Half a second of plucked chords at 44.1 kHz, peaking near 0.5 (no stage clips): decaying
    // harmonics of 110 and 165 Hz.
    constexpr double deviceRate = 44100.0, modelRate = 48000.0;
    std::vector<float> guitar(22050);
    for (size_t i = 0; i < guitar.size(); ++i) {
        const double t = static_cast<double>(i % 11025) / deviceRate;
        double sample = 0.0;
        for (int harmonic = 1; harmonic <= 24; ++harmonic)
            for (const double fundamental : {110.0, 165.0})
                sample +=
                    std::exp(-t * (3.0 + harmonic)) *
                    std::sin(2.0 * std::acos(-1.0) * fundamental * harmonic * static_cast<double>(i) / deviceRate) /
                    (16.0 * harmonic);
        guitar[i] = static_cast<float>(sample);
    }
    vantrel::test::writeWav(file("di-44k.wav"), {guitar}, deviceRate, 32);

    // The reference: the track brought to 48 kHz, played by the model at its own rate, and its
    // output brought back to 44.1 kHz, both conversions ideal (above). The 48 kHz samples
    // fall where the chain's converter puts them, half its round trip after the track's
    // instants: a distorting model folds its overtones differently on another grid of
    // instants, which alone would make a -46 dB difference.
    constexpr double conversionCutoff = 21000.0;
    const double converterDelay = ResamplingFilter::design(deviceRate, modelRate).roundTripDelay / (2.0 * deviceRate);
    vantrel::test::writeWav(file("di-48k.wav"),
                            {convertIdeally(guitar, deviceRate, modelRate, conversionCutoff, -converterDelay)},
                            modelRate, 32);
    RenderOptions options;
    options.modelFile = path("wavenet-48k.nam");
    options.gate = false;
    options.inputFile = path("di-48k.wav");
    options.outputFile = path("out-48k.wav");
    renderOffline(options, nullptr);
    const std::vector<float> reference = convertIdeally(vantrel::test::readWav(file("out-48k.wav")).channels[0],
                                                        modelRate, deviceRate, conversionCutoff, converterDelay);

    // Error over the guitar band (below 8 kHz), relative to the reference there, away from
    // the ends of the track.
    const auto errorDb = [&](const std::vector<float>& rendered) {
        std::vector<float> difference(reference.size());
        for (size_t i = 0; i < reference.size(); ++i)
            difference[i] = rendered[i] - reference[i];
        const auto error = convertIdeally(difference, deviceRate, deviceRate, 8000.0);
        const auto signal = convertIdeally(reference, deviceRate, deviceRate, 8000.0);
        double errorEnergy = 0.0, signalEnergy = 0.0;
        for (size_t i = 1000; i + 1000 < reference.size(); ++i) {
            errorEnergy += static_cast<double>(error[i]) * error[i];
            signalEnergy += static_cast<double>(signal[i]) * signal[i];
        }
        return 10.0 * std::log10(errorEnergy / signalEnergy);
    };

    options.inputFile = path("di-44k.wav");
    options.outputFile = path("out-44k.wav");
    options.matchRate = true;
    renderOffline(options, nullptr);
    const auto matched = vantrel::test::readWav(file("out-44k.wav")).channels[0];
    ASSERT_EQ(matched.size(), guitar.size());
    EXPECT_LT(errorDb(matched), -50.0);

    // Unmatched, the model's filters sit 9 % off: the comparison tells the two apart.
    options.matchRate = false;
    renderOffline(options, nullptr);
    EXPECT_GT(errorDb(vantrel::test::readWav(file("out-44k.wav")).channels[0]), -40.0);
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
