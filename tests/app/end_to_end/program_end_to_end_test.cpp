// The built program, run for real: under Xvfb and headless, playing through a JACK server on
// the dummy driver, with its settings surviving a restart, and its editor driven by real input.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include <juce_core/juce_core.h>

#include "end_to_end_suite.h"
#include "image_areas.h"
#include "jack_midi_sender.h"
#include "jack_probe.h"
#include "app/jack_midi_input.h"
#include "presets/factory_content.h"
#include "processor/parameter_table.h"
#include "processor/zelvo_nam_audio_processor.h"
#include "tests/nam/support/wavenet_model_builder.h"
#include "tests/support/audio_files.h"
#include "ui/editor/library_roots.h"
#include "ui/editor/zelvo_nam_audio_processor_editor.h"
#include "ui/look/theme.h"
#include "test_desktop.h"
#include "wait_until.h"
#include "x_session.h"

#include <X11/keysym.h>

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

constexpr int recordedFrames = 48000;
constexpr int longestLag = 4096;

// The update check goes to a loopback port where nothing listens, probe sites included.
const char* initialSettings = R"({"ServiceURL": "http://127.0.0.1:9", "InternetProbeURLs": "http://127.0.0.1:9",
  "StandAlone": {
  "audioSetup": {"tag": "DEVICESETUP", "attrs": {"deviceType": "JACK", "audioOutputDeviceName": "system",
                 "audioInputDeviceName": "system", "audioDeviceRate": "48000", "audioDeviceBufferSize": "256"}},
  "shouldMuteInput": false,
  "pluginState": {"presetName": "default", "userPreset": false, "modifiedPreset": false,
                  "input": 12.0, "output": -6.0}}})";

// The model test's settings on the renderer's command line: every stage on, as modelSettings() stores them.
const char* const renderOptions = "--input 3 --output -2 --threshold -70 --gate on --eq on --bass 4 --middle -3"
                                  " --treble 2.5 --ir-active on --rate 48000 --block 256";

double gainFor(double decibels)
{
    return std::pow(10.0, decibels / 20.0);
}

// Worst difference between a recorded channel and the played signal through the level and
// clip frame, at the lag where they agree best.
double worstErrorAtBestLag(const JackProbe& probe, const std::vector<float>& recorded, double inputDb, double outputDb)
{
    const double inputGain = gainFor(inputDb), outputGain = gainFor(outputDb);
    double best = 1e9;
    for (int lag = 0; lag < longestLag; ++lag) {
        double worst = 0.0;
        for (int n = lag + longestLag; n < recordedFrames && worst < best; ++n) {
            const double expected = std::clamp(probe.played[(size_t) (n - lag)] * inputGain, -2.0, 2.0) * outputGain;
            worst = std::max(worst, std::abs(recorded[(size_t) n] - expected));
        }
        best = std::min(best, worst);
    }
    return best;
}

float peakOf(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float sample : samples)
        peak = std::max(peak, std::abs(sample));
    return peak;
}

class ProgramEndToEnd : public EndToEndSuite {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EndToEndSuite::SetUp());
        ASSERT_TRUE(settingsFile().replaceWithText(initialSettings));
    }

    juce::var standAlone() const { return juce::JSON::parse(settingsFile())["StandAlone"]; }

    // Connects a probe to the running program's ports.
    std::unique_ptr<JackProbe> connectProbe()
    {
        auto probe = std::make_unique<JackProbe>(testDesktop().jackServerName(), recordedFrames);
        EXPECT_TRUE(probe->waitForClient("Vantrel", 30s)) << "the program's JACK ports did not appear";
        probe->connectTo("Vantrel");
        return probe;
    }

    // Records until a recording shows the program settled, with a generous deadline, then takes
    // the recording the test checks. The program's ports appear before its device runs the
    // processor, and models and cabinets load in the background: how long either takes is no
    // concern of these tests.
    static void recordOnceSettled(JackProbe& probe, const std::function<bool(const JackProbe&)>& settled)
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        bool isSettled = false;
        while (!isSettled && std::chrono::steady_clock::now() < deadline) {
            // The program may reopen its device while starting, which drops connections.
            probe.connectTo("Vantrel");
            ASSERT_TRUE(probe.record(20s)) << "the recording did not fill";
            isSettled = settled(probe);
        }
        ASSERT_TRUE(isSettled) << "the program did not settle in time";
        ASSERT_TRUE(probe.record(20s)) << "the recording did not fill";
    }

    // Plays the test signal through the running program once it plays sound on both outputs
    // from the first frame on, and records what comes back.
    std::unique_ptr<JackProbe> playThrough()
    {
        auto probe = connectProbe();
        recordOnceSettled(*probe, [](const JackProbe& recording) {
            const auto startsSilent = [](const std::vector<float>& channel) {
                return std::all_of(channel.begin(), channel.begin() + 2048, [](float x) { return x == 0.0f; });
            };
            return !startsSilent(recording.left) && !startsSilent(recording.right);
        });
        return probe;
    }

    static void expectLevelledAndClipped(const JackProbe& probe, double inputDb, double outputDb)
    {
        EXPECT_EQ(probe.left, probe.right) << "both outputs carry the same signal";
        // 0.8 × +12 dB peaks above the clip, so the peak is the clip level times the output gain.
        EXPECT_NEAR(peakOf(probe.left), 2.0 * gainFor(outputDb), 1e-4);
        EXPECT_LT(worstErrorAtBestLag(probe, probe.left, inputDb, outputDb), 1e-4);
    }

    void closeWindow(ChildProcess& program, std::pair<int, int>* position = nullptr)
    {
        auto& x = *desktop;
        const auto window = x.waitForWindow("Vantrel", 20s);
        ASSERT_TRUE(window.has_value()) << "no main window";
        if (position != nullptr)
            *position = x.positionOf(*window);
        x.requestClose(*window);
        const auto status = program.waitForExit(20s);
        ASSERT_TRUE(status.has_value()) << "the program did not quit on a close request";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "exit status " << *status;
    }

    // Clicks the centre of an editor area.
    void click(Window window, juce::Rectangle<int> area)
    {
        const auto [x, y] = desktop->positionOf(window);
        desktop->clickAt({x + area.getCentreX(), y + area.getCentreY()});
    }

    struct Distance {
        double worst;  // largest difference at the best lag
        int lag;
    };

    // How far a recording of the program is from the same input through vantrel-render with the
    // same settings. The program had heard the signal before the recording began and the renderer
    // had not: past the model's, filters' and cabinet's memory the two must agree sample for sample.
    Distance distanceFromRenderer(const JackProbe& recording, const juce::File& model, const juce::File& cabinet,
                                  const std::string& options = renderOptions)
    {
        const juce::File played = home.getChildFile("played.wav");
        const juce::File rendered = home.getChildFile("rendered-" + model.getFileNameWithoutExtension() + ".wav");
        writeWav(played, {recording.played}, 48000.0);
        writeWav(home.getChildFile("recorded-" + model.getFileNameWithoutExtension() + ".wav"), {recording.left},
                 48000.0);
        const std::string command =
            std::string(VANTREL_RENDER_PROGRAM) + " --model '" + model.getFullPathName().toStdString() + "' --ir '" +
            cabinet.getFullPathName().toStdString() + "' " + options + " '" + played.getFullPathName().toStdString() +
            "' '" + rendered.getFullPathName().toStdString() + "' 2>" + log("render.log");
        EXPECT_EQ(std::system(command.c_str()), 0) << log("render.log");
        const std::vector<float> expected = readWav(rendered).channels.at(0);
        EXPECT_EQ(expected.size(), recording.played.size());
        if (expected.size() != recording.played.size())
            return {1e9, -1};

        const int settled = 12000;
        Distance best {1e9, -1};
        for (int lag = 0; lag < longestLag; ++lag) {
            double worst = 0.0;
            for (int n = settled + lag; n < recordedFrames && worst < best.worst; ++n)
                worst = std::max(worst, (double) std::abs(recording.left[(size_t) n] - expected[(size_t) (n - lag)]));
            if (worst < best.worst)
                best = {worst, lag};
        }
        return best;
    }
};

TEST_F(ProgramEndToEnd, PlaysThroughTheLevelsAndKeepsItsSettingsAcrossRestarts)
{
    std::pair<int, int> firstPosition;
    {
        auto program = startProgram(true);
        expectLevelledAndClipped(*playThrough(), 12.0, -6.0);
        closeWindow(*program, &firstPosition);
    }

    const auto saved = standAlone();
    ASSERT_TRUE(saved.isObject()) << settingsFile().loadFileAsString();
    EXPECT_EQ((int) saved["windowX"], firstPosition.first);
    EXPECT_EQ((int) saved["windowY"], firstPosition.second);
    EXPECT_EQ(saved["audioSetup"]["attrs"]["deviceType"].toString(), "JACK");
    EXPECT_FALSE((bool) saved["shouldMuteInput"]);
    EXPECT_NEAR((double) saved["pluginState"][ParameterIds::input], 12.0, 1e-4);
    EXPECT_NEAR((double) saved["pluginState"][ParameterIds::output], -6.0, 1e-4);

    // Started again from what it wrote itself: same place, same device, same levels.
    {
        auto program = startProgram(true);
        expectLevelledAndClipped(*playThrough(), 12.0, -6.0);
        std::pair<int, int> position;
        closeWindow(*program, &position);
        EXPECT_EQ(position, firstPosition);
    }

    // With input muting on, exact silence comes out.
    auto record = standAlone();
    record.getDynamicObject()->setProperty("shouldMuteInput", true);
    auto file = juce::JSON::parse(settingsFile());
    file.getDynamicObject()->setProperty("StandAlone", record);
    ASSERT_TRUE(settingsFile().replaceWithText(juce::JSON::toString(file)));
    {
        auto program = startProgram(true);
        // The window shows once the device runs the processor.
        ASSERT_TRUE(desktop->waitForWindow("Vantrel", 20s).has_value()) << "no main window";
        const auto probe = connectProbe();
        ASSERT_TRUE(probe->record(20s)) << "the recording did not fill";
        EXPECT_EQ(peakOf(probe->left), 0.0f);
        EXPECT_EQ(peakOf(probe->right), 0.0f);
        closeWindow(*program);
    }
    EXPECT_TRUE((bool) standAlone()["shouldMuteInput"]);
}

TEST_F(ProgramEndToEnd, PlacesTheWindowFromTheStoredPosition)
{
    // Stored (x, y), and where the window must land on the 1280 × 800 screen, given its size.
    const struct {
        int x, y;
        std::function<std::pair<int, int>(int, int)> expected;
    } cases[] = {
        {5000, -300,
         [](int width, int) {
             return std::pair {1280 - width, 0};
         }},
        {-100, 50,
         [](int width, int height) {
             return std::pair {(1280 - width) / 2, (800 - height) / 2};
         }},
        {40, 30,
         [](int, int) {
             return std::pair {40, 30};
         }},
    };
    for (const auto& c : cases) {
        auto settings = juce::JSON::parse(initialSettings);
        settings["StandAlone"].getDynamicObject()->setProperty("windowX", c.x);
        settings["StandAlone"].getDynamicObject()->setProperty("windowY", c.y);
        ASSERT_TRUE(settingsFile().replaceWithText(juce::JSON::toString(settings)));

        auto program = startProgram(true);
        const auto window = desktop->waitForWindow("Vantrel", 20s);
        ASSERT_TRUE(window.has_value());
        // In place from the moment it shows, and closing the instant it does.
        const auto [width, height] = desktop->sizeOf(*window);
        EXPECT_EQ(desktop->positionOf(*window), c.expected(width, height)) << "stored " << c.x << ", " << c.y;
        closeWindow(*program);
    }
}

TEST_F(ProgramEndToEnd, RunsHeadlessWithoutADisplay)
{
    auto program = startProgram(false);
    expectLevelledAndClipped(*playThrough(), 12.0, -6.0);

    ASSERT_NO_FATAL_FAILURE(quit(*program));
    EXPECT_EQ(standAlone()["audioSetup"]["attrs"]["deviceType"].toString(), "JACK");
}

// Settings that restore a generated WaveNet model and cabinet with every stage on.
juce::String modelSettings(const juce::File& model, const juce::File& cabinet)
{
    auto pluginState = std::make_unique<juce::DynamicObject>();
    pluginState->setProperty("presetName", "default");
    pluginState->setProperty("userPreset", false);
    pluginState->setProperty("modifiedPreset", false);
    pluginState->setProperty(StateKeys::modelFile, model.getFullPathName());
    pluginState->setProperty(StateKeys::irFile, cabinet.getFullPathName());
    for (const auto& [id, value] : std::vector<std::pair<const char*, double>> {{ParameterIds::input, 3.0},
                                                                                {ParameterIds::output, -2.0},
                                                                                {ParameterIds::threshold, -70.0},
                                                                                {ParameterIds::noiseGateActive, 1.0},
                                                                                {ParameterIds::eqActive, 1.0},
                                                                                {ParameterIds::irActive, 1.0},
                                                                                {ParameterIds::bass, 4.0},
                                                                                {ParameterIds::middle, -3.0},
                                                                                {ParameterIds::treble, 2.5}})
        pluginState->setProperty(id, value);
    auto settings = juce::JSON::parse(initialSettings);
    settings["StandAlone"].getDynamicObject()->setProperty("pluginState", juce::var(pluginState.release()));
    return juce::JSON::toString(settings);
}

TEST_F(ProgramEndToEnd, PlaysAModelAndCabinetExactlyAsTheRendererDoes)
{
    // A small WaveNet of the common shape with random weights, and a decaying cabinet recorded
    // at 44.1 kHz so that it is resampled on the way; then a real user model and cabinet.
    const juce::File generatedModel = home.getChildFile("amp.nam");
    const WaveNetSpec shape = standard_shape(4, 2);
    std::vector<float> weights = random_weights(weight_count(shape), 11, 0.3f);
    weights.back() = 1.0f;  // the head scale: a full-level output
    ASSERT_TRUE(generatedModel.replaceWithText(model_file_json(shape, weights, 48000.0).dump()));
    std::vector<float> cabinet(3000);
    for (size_t i = 0; i < cabinet.size(); ++i)
        cabinet[i] = std::exp(-(float) i / 400.0f) * std::sin(0.37f * (float) i);
    const juce::File generatedCabinet = home.getChildFile("cabinet.wav");
    writeWav(generatedCabinet, {cabinet}, 44100.0, 24);
    const juce::File data(VANTREL_TEST_DATA_DIR);

    const std::pair<juce::File, juce::File> cases[] = {
        {generatedModel, generatedCabinet},
        {data.getChildFile("wavenet-standard.nam"), data.getChildFile("cab-44k-16bit-mono.wav")},
    };
    for (const auto& [model, cabinetFile] : cases) {
        SCOPED_TRACE(model.getFileName().toStdString());
        ASSERT_TRUE(settingsFile().replaceWithText(modelSettings(model, cabinetFile)));

        // Models and cabinets load off the audio thread: the program has settled once a recording
        // agrees with the renderer, and the one after it must agree too.
        auto program = startProgram(false);
        const auto probe = connectProbe();
        recordOnceSettled(*probe, [&](const JackProbe& recording) {
            return distanceFromRenderer(recording, model, cabinetFile).worst < 1e-4;
        });
        const auto status = program->stop(SIGINT, 20s);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(probe->left, probe->right) << "both outputs carry the same signal";
        const auto distance = distanceFromRenderer(*probe, model, cabinetFile);
        EXPECT_LT(distance.worst, 1e-4) << "best lag " << distance.lag;
        // And the chain did change the sound: it is not the levelled input.
        EXPECT_GT(worstErrorAtBestLag(*probe, probe->left, 3.0, -2.0), 0.05);
    }
}

// The product editor in the real program: what it shows, real pointer and key input at the
// positions its own component tree gives, a preset saved from the toolbar, and the interface
// scale and window place kept across a restart.

// Builds an editor in this process with the same code the program runs, at the given scale, and
// hands it to `read`: where things lie in the program's window is read from it.
void readEditor(const juce::File& home, float scale, const std::function<void(ZelvoNAMAudioProcessorEditor&)>& read)
{
    const auto settings = home.getChildFile(".config/Zelvo engineering/Vantrel/Vantrel.cfg");
    settings.getParentDirectory().createDirectory();
    settings.replaceWithText(R"({"ServiceURL": "http://127.0.0.1:9", "InternetProbeURLs": "http://127.0.0.1:9"})");
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv("XDG_CONFIG_HOME", home.getChildFile(".config").getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI gui;
    ZelvoNAMAudioProcessor processor;
    std::unique_ptr<ZelvoNAMAudioProcessorEditor> editor(
        static_cast<ZelvoNAMAudioProcessorEditor*>(ZelvoNAMAudioProcessorEditor::create(processor)));
    editor->setScale(false, scale);
    read(*editor);
}

// Where each toolbar control lies in the editor at a given scale.
std::map<juce::String, juce::Rectangle<int>> editorLayout(const juce::File& home, float scale)
{
    std::map<juce::String, juce::Rectangle<int>> layout;
    readEditor(home, scale, [&](ZelvoNAMAudioProcessorEditor& editor) {
        std::function<void(juce::Component&)> visit = [&](juce::Component& parent) {
            for (auto* child : parent.getChildren()) {
                if (child->getComponentID().isNotEmpty())
                    layout[child->getComponentID()] = editor.getLocalArea(child, child->getLocalBounds());
                visit(*child);
            }
        };
        visit(editor);
    });
    return layout;
}

class EditorEndToEnd : public ProgramEndToEnd {
protected:
    // Types on the test display's keyboard through xdotool; true when it succeeded.
    bool xdotool(std::vector<std::string> arguments)
    {
        ChildProcess tool("/usr/bin/xdotool", arguments, {"DISPLAY=" + testDesktop().displayName()},
                          log("xdotool.log"));
        const auto status = tool.waitForExit(10s);
        return status.has_value() && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    }

    bool waitForSize(Window window, std::pair<int, int> size)
    {
        return waitUntil([&] { return desktop->sizeOf(window) == size; });
    }

    // Until the window shows the editor painted and two photographs a moment apart agree. The CPU
    // meter is left out: it follows the machine's load.
    bool waitForPaintedAndStill(Window window, juce::Rectangle<int> cpuMeter)
    {
        juce::Image previous;
        return waitUntil(
            [&] {
                auto current = desktop->photograph(window);
                if (!current.isValid() || isOneColour(current)) {
                    previous = {};
                    return false;
                }
                current.clear(cpuMeter);
                const bool still = previous.isValid() && !differIn(previous, current, current.getBounds());
                previous = current;
                return still;
            },
            20s);
    }

    // Opens the main menu with its first item highlighted, so that keys count from there. The
    // pointer rests on that item: a menu too tall for the space below its button opens over the
    // pointer, and whichever item lay under it would take the highlight.
    std::optional<Window> openMainMenu(Window window, juce::Rectangle<int> menuButton)
    {
        click(window, menuButton);
        const auto menu = desktop->waitForWindowTitled("menu", 10s);
        if (!menu.has_value() || !waitForPaintedAndStill(*menu, {}))
            return std::nullopt;
        // The first item's centre lies about a fiftieth of the menu's height below its top.
        const auto bounds = desktop->boundsOf(*menu);
        desktop->movePointerTo({bounds.getX() + bounds.getWidth() / 4, bounds.getY() + bounds.getHeight() / 50});
        std::this_thread::sleep_for(300ms);
        return menu;
    }

    void saveScreenshot(Window window, const juce::String& name)
    {
        const auto image = desktop->photograph(window);
        ASSERT_TRUE(image.isValid()) << "the window could not be photographed";
        EXPECT_TRUE(writeToTestOutput(image, name)) << name;
    }

    juce::File presetFile(const juce::String& name) const
    {
        return home.getChildFile("Documents/Zelvo engineering/Vantrel/Presets").getChildFile(name + ".preset");
    }
};

TEST_F(EditorEndToEnd, SavesAPresetAndKeepsScaleAndPlaceAcrossARestart)
{
    const auto layout = editorLayout(workFolder.getChildFile("layout"), 1.0f);
    ASSERT_TRUE(layout.count("saveAs") && layout.count("menu") && layout.count("presetName") &&
                layout.count("cpuMeter"));

    std::pair<int, int> firstPosition;
    {
        auto program = startProgram(true);
        const auto window = desktop->waitForWindow("Vantrel", 20s);
        ASSERT_TRUE(window.has_value());
        EXPECT_TRUE(waitForSize(*window, {800, 358})) << "the product editor is 800 x 358 at scale 1";
        // The name field's change below is only the click's doing once nothing else repaints.
        ASSERT_TRUE(waitForPaintedAndStill(*window, layout.at("cpuMeter"))) << "the editor did not settle";
        saveScreenshot(*window, "editor-1.0.png");

        // "Save preset as...", a name typed over the proposed one once the name field shows, Return.
        const auto nameArea = layout.at("presetName");
        const auto beforeNaming = desktop->photograph(*window);
        click(*window, layout.at("saveAs"));
        ASSERT_TRUE(waitUntil([&] { return differIn(beforeNaming, desktop->photograph(*window), nameArea); }))
            << "the name field did not show";
        ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+a"}));
        ASSERT_TRUE(xdotool({"type", "--delay", "20", "E2E Lead"}));
        ASSERT_TRUE(xdotool({"key", "Return"}));
        ASSERT_TRUE(waitUntil([&] { return presetFile("E2E Lead").existsAsFile(); }))
            << "no preset file after saving from the toolbar";
        EXPECT_EQ(juce::JSON::parse(presetFile("E2E Lead"))["presetName"].toString(), "E2E Lead");

        // The main menu by keyboard, from its first item: the other open item, the three model
        // switches, the five MIDI actions, Audio Settings, 75%, 100%, 125%, 150%.
        ASSERT_TRUE(openMainMenu(*window, layout.at("menu")).has_value()) << "the main menu did not open";
        for (int step = 0; step < 14; ++step)
            ASSERT_TRUE(xdotool({"key", "Down"}));
        ASSERT_TRUE(xdotool({"key", "Return"}));
        EXPECT_TRUE(waitForSize(*window, {1200, 537})) << "150 % makes the editor 1200 x 537";
        closeWindow(*program, &firstPosition);
    }

    const auto settings = juce::JSON::parse(settingsFile());
    EXPECT_EQ((double) settings["Scale"], 1.5);
    EXPECT_EQ((int) settings["StandAlone"]["windowX"], firstPosition.first);
    EXPECT_EQ(settings["StandAlone"]["pluginState"]["presetName"].toString(), "E2E Lead");

    {
        auto program = startProgram(true);
        const auto window = desktop->waitForWindow("Vantrel", 20s);
        ASSERT_TRUE(window.has_value());
        EXPECT_TRUE(waitForSize(*window, {1200, 537})) << "the stored scale is applied at start";
        // The same place, moved left only as far as keeps the now wider window on the 1280 px screen;
        // placed before it shows, so no waiting.
        EXPECT_EQ(desktop->positionOf(*window),
                  std::make_pair(std::min(firstPosition.first, 1280 - 1200), firstPosition.second));
        const auto cpuMeter = layout.at("cpuMeter").toFloat().transformedBy(juce::AffineTransform::scale(1.5f));
        ASSERT_TRUE(waitForPaintedAndStill(*window, cpuMeter.getSmallestIntegerContainer()))
            << "the editor did not settle";
        saveScreenshot(*window, "editor-1.5.png");
        closeWindow(*program);
    }
}

// Rows of the area where the muted strip's orange-red text is drawn: (first, last), or (-1, -1)
// when there are none.
std::pair<int, int> rowsOfStripText(const juce::Image& picture, juce::Rectangle<int> area)
{
    int first = -1, last = -1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x) {
            const auto pixel = picture.getPixelAt(x, y);
            if (pixel.getRed() > 200 && pixel.getGreen() < 100 && pixel.getBlue() < 50) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    return {first, last};
}

TEST_F(EditorEndToEnd, TheMutedStripLiesUnderTheToolbarAtTheInterfaceScale)
{
    for (const float scale : {0.75f, 2.0f}) {
        SCOPED_TRACE(scale);
        const auto layout = editorLayout(workFolder.getChildFile("strip-layout"), scale);
        auto settings = juce::JSON::parse(initialSettings);
        settings.getDynamicObject()->setProperty("Scale", scale);
        settings["StandAlone"].getDynamicObject()->setProperty("shouldMuteInput", true);
        ASSERT_TRUE(settingsFile().replaceWithText(juce::JSON::toString(settings)));

        auto program = startProgram(true);
        const auto window = desktop->waitForWindow("Vantrel", 20s);
        ASSERT_TRUE(window.has_value());
        ASSERT_TRUE(waitForPaintedAndStill(*window, layout.at("cpuMeter"))) << "the editor did not settle";
        const auto picture = desktop->photograph(*window);
        saveScreenshot(*window, "muted-strip-" + juce::String(scale, 2) + ".png");

        // The strip spans 24 × 30 units from the toolbar's bottom; its text is centred in it.
        const int stripTop = (int) (24 * scale), stripHeight = (int) (30 * scale);
        const auto [firstRow, lastRow] = rowsOfStripText(
            picture, {0, stripTop - (int) (10 * scale), picture.getWidth(), stripHeight + (int) (30 * scale)});
        ASSERT_GE(firstRow, 0) << "no strip text";
        EXPECT_NEAR((firstRow + lastRow) / 2.0, stripTop + stripHeight / 2.0, 3.0 * scale)
            << firstRow << "-" << lastRow;

        // The lower part of "Save preset as..." takes its click: the name field shows.
        const auto saveAs = layout.at("saveAs");
        const auto nameArea = layout.at("presetName");
        const auto [x, y] = desktop->positionOf(*window);
        desktop->clickAt({x + saveAs.getCentreX(), y + saveAs.getBottom() - 2});
        EXPECT_TRUE(waitUntil([&] { return differIn(picture, desktop->photograph(*window), nameArea); }))
            << "the click did not reach the button";
        closeWindow(*program);
    }
}

// Root mean square of a whole recording. A recording lasts one period of the test signal's
// envelope, so recordings that start at different moments see the same levels.
double rmsOf(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (float sample : samples)
        sum += (double) sample * sample;
    return std::sqrt(sum / (double) samples.size());
}

TEST_F(ProgramEndToEnd, AModelChosenInTheSelectorPlays)
{
    // Two generated WaveNets in one library folder, the same but for the head scale, so the
    // second plays the first's sound at a quarter of its level: a difference that dropped
    // cycles on a loaded machine cannot blur. The first is restored from the settings; the
    // model selector's next arrow chooses the second.
    const juce::File libraryRoot = home.getChildFile("library");
    const juce::File folder = libraryRoot.getChildFile("Amps/Generated");
    ASSERT_TRUE(folder.createDirectory());
    const WaveNetSpec shape = standard_shape(4, 2);
    std::vector<float> weights = random_weights(weight_count(shape), 11, 0.3f);
    std::vector<juce::File> models;
    for (const auto& [name, headScale] : {std::pair {"a-full.nam", 1.0f}, std::pair {"b-quarter.nam", 0.25f}}) {
        weights.back() = headScale;
        models.push_back(folder.getChildFile(name));
        ASSERT_TRUE(models.back().replaceWithText(model_file_json(shape, weights, 48000.0).dump()));
    }
    const juce::File cabinet = home.getChildFile("cabinet.wav");
    std::vector<float> impulse(2000);
    for (size_t i = 0; i < impulse.size(); ++i)
        impulse[i] = std::exp(-(float) i / 300.0f) * std::sin(0.29f * (float) i);
    writeWav(cabinet, {impulse}, 48000.0, 24);

    // The next arrow in the program's window at scale 1, and the colour it is drawn in once the
    // selector has found the library and can step forward.
    juce::Rectangle<int> nextArrow;
    juce::Colour enabledArrow;
    readEditor(workFolder.getChildFile("selector-layout"), 1.0f, [&](ZelvoNAMAudioProcessorEditor& editor) {
        auto& next = editor.getMainComponent().modelSelector().getNextButton();
        nextArrow = editor.getLocalArea(&next, next.getLocalBounds());
        enabledArrow = ZelvoUI::Theme::get().crossColour;
    });
    ASSERT_FALSE(nextArrow.isEmpty());

    auto settings = juce::JSON::parse(modelSettings(models[0], cabinet));
    settings.getDynamicObject()->setProperty(ZelvoUI::LibraryRoots::modelKey, libraryRoot.getFullPathName());
    ASSERT_TRUE(settingsFile().replaceWithText(juce::JSON::toString(settings)));

    auto program = startProgram(true);
    // Each probe goes once it has recorded, or two test signals would add up in the program.
    // The restored model has settled once two recordings in a row play at the same level.
    std::vector<float> before;
    {
        const auto probe = connectProbe();
        double previousLevel = -1.0;
        recordOnceSettled(*probe, [&](const JackProbe& recording) {
            const double level = rmsOf(recording.left);
            const bool steady = level > 0.01 && std::abs(level - previousLevel) < 0.005 * level;
            previousLevel = level;
            return steady;
        });
        before = probe->left;
    }

    // The library is scanned in the background: click once the arrow shows it can step.
    const auto window = desktop->waitForWindow("Vantrel", 20s);
    ASSERT_TRUE(window.has_value()) << "no main window";
    const auto arrowCentre = nextArrow.getCentre();
    const auto arrowIsEnabled = [&] {
        const auto picture = desktop->photograph(*window);
        return picture.isValid() && picture.getPixelAt(arrowCentre.x, arrowCentre.y) == enabledArrow;
    };
    ASSERT_TRUE(waitUntil(arrowIsEnabled, 20s)) << "the model selector's next arrow never became enabled";
    click(*window, nextArrow);

    // The chosen model loads in the background: wait for its level, then check a fresh recording.
    std::vector<float> after;
    {
        const auto probe = connectProbe();
        recordOnceSettled(*probe, [&](const JackProbe& recording) {
            return std::abs(rmsOf(recording.left) / rmsOf(before) - 0.25) < 0.02;
        });
        after = probe->left;
    }

    ASSERT_EQ(recordedFrames, 48000) << "one envelope period at 48 kHz";
    const double levelBefore = rmsOf(before), levelAfter = rmsOf(after);
    EXPECT_GT(levelBefore, 0.01) << "the restored model plays";
    EXPECT_NEAR(levelAfter / levelBefore, 0.25, 0.02)
        << "the chosen model plays instead of the restored one: " << levelBefore << " then " << levelAfter;

    closeWindow(*program);
    EXPECT_EQ(standAlone()["pluginState"][StateKeys::modelFile].toString(), models[1].getFullPathName());
}

TEST_F(EditorEndToEnd, AFirstStartPlaysTheFactoryAmpAndCabinetOnceUnmuted)
{
    // A fresh home: no settings file at all, so no loopback service address of the tests' own
    // either (the suite points the program's web requests at a loopback proxy instead).
    ASSERT_TRUE(settingsFile().deleteFile());
    const auto factory = FactoryContent::forBinary(juce::File(VANTREL_EXECUTABLE));
    ASSERT_TRUE(factory.getFirstStartModel().existsAsFile()) << factory.getFolder().getFullPathName();
    ASSERT_TRUE(factory.getFirstStartCabinet().existsAsFile());
    const auto layout = editorLayout(workFolder.getChildFile("first-start-layout"), 1.0f);
    ASSERT_TRUE(layout.count("cpuMeter"));

    auto program = startProgram(true);
    const auto window = desktop->waitForWindowTitled("Vantrel", 20s);
    ASSERT_TRUE(window.has_value()) << "no main window";
    ASSERT_TRUE(waitForPaintedAndStill(*window, layout.at("cpuMeter"))) << "the editor did not settle";
    saveScreenshot(*window, "first-start.png");

    // Unmuted as a new user would: the strip's "Settings..." button at the right end under the
    // 24-pixel toolbar, then the mute switch at the top of the dialog's content (which starts at
    // 18, 42 in its frame; the switch's row is 12 down, its column 35 % of the 500-pixel width in).
    const auto main = desktop->boundsOf(*window);
    desktop->clickAt({main.getRight() - 12, main.getY() + 24 + 15});
    const auto dialog = desktop->waitForWindowTitled("Audio Settings", 10s);
    ASSERT_TRUE(dialog.has_value()) << "no \"Audio Settings\" window";
    const auto dialogBounds = desktop->boundsOf(*dialog);
    ASSERT_TRUE(waitUntil([&] {
        return desktop->photograph(*dialog).getPixelAt(18 + 3, 18 + 24 + 3).toString() == "ff202022";
    })) << "the dialog never painted";
    desktop->clickAt(dialogBounds.getPosition() + juce::Point<int>(18 + 175 + 12, 42 + 12 + 12));
    desktop->pressKey(XK_Escape);

    // The driven amp through the larger cabinet, exactly as the renderer plays them with every
    // setting at its default.
    const std::string defaults = "--rate 48000 --block 256";
    const auto probe = connectProbe();
    recordOnceSettled(*probe, [&](const JackProbe& recording) {
        return distanceFromRenderer(recording, factory.getFirstStartModel(), factory.getFirstStartCabinet(), defaults)
                   .worst < 1e-4;
    });
    const auto distance =
        distanceFromRenderer(*probe, factory.getFirstStartModel(), factory.getFirstStartCabinet(), defaults);
    EXPECT_LT(distance.worst, 1e-4) << "best lag " << distance.lag;
    EXPECT_GT(worstErrorAtBestLag(*probe, probe->left, 0.0, 0.0), 0.05) << "the chain changes the sound";
    closeWindow(*program);

    // What a first start chose is the user's from now on.
    const auto state = standAlone()["pluginState"];
    EXPECT_EQ(state[StateKeys::modelFile].toString(), factory.getFirstStartModel().getFullPathName());
    EXPECT_EQ(state[StateKeys::irFile].toString(), factory.getFirstStartCabinet().getFullPathName());
    EXPECT_FALSE((bool) standAlone()["shouldMuteInput"]);
}

TEST_F(EditorEndToEnd, OpensAModelFileFromTheMainMenu)
{
    // The chooser starts in the folder of the file opened last, which holds one model.
    const juce::File folder = home.getChildFile("Downloads");
    ASSERT_TRUE(folder.createDirectory());
    const juce::File model = folder.getChildFile("opened.nam");
    ASSERT_TRUE(juce::File(VANTREL_TEST_DATA_DIR).getChildFile("wavenet-small-crlf.nam").copyFileTo(model));
    auto settings = juce::JSON::parse(initialSettings);
    settings.getDynamicObject()->setProperty("OpenFileFolder", folder.getFullPathName());
    ASSERT_TRUE(settingsFile().replaceWithText(juce::JSON::toString(settings)));
    const auto layout = editorLayout(workFolder.getChildFile("open-layout"), 1.0f);
    ASSERT_TRUE(layout.count("menu") && layout.count("cpuMeter"));

    auto program = startProgram(true);
    const auto window = desktop->waitForWindow("Vantrel", 20s);
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(waitForPaintedAndStill(*window, layout.at("cpuMeter"))) << "the editor did not settle";
    // Return on the first item, "Open model file...".
    ASSERT_TRUE(openMainMenu(*window, layout.at("menu")).has_value()) << "the main menu did not open";
    ASSERT_TRUE(xdotool({"key", "Return"}));
    const auto chooser = desktop->waitForWindowTitled("Open model file", 10s);
    ASSERT_TRUE(chooser.has_value()) << "no file chooser";

    // In the chooser's file list: the first (only) file, opened with Return.
    const auto chooserBounds = desktop->boundsOf(*chooser);
    desktop->clickAt(chooserBounds.getCentre());
    ASSERT_TRUE(xdotool({"key", "Home"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(waitUntil([&] { return !desktop->waitForWindowTitled("Open model file", 0ms).has_value(); }))
        << "the chooser did not close";
    closeWindow(*program);
    EXPECT_EQ(standAlone()["pluginState"][StateKeys::modelFile].toString(), model.getFullPathName());
}

TEST_F(EditorEndToEnd, AProgramChangeThroughTheJackMidiPortChoosesThePreset)
{
    // Two user presets told apart by their output level; the menu lists them by name.
    for (const auto& [name, outputDb] : {std::pair {"Clean", 0.0}, std::pair {"Quiet", -20.0}}) {
        auto* preset = new juce::DynamicObject();
        preset->setProperty("presetName", name);
        preset->setProperty(ParameterIds::output, outputDb);
        ASSERT_TRUE(presetFile(name).create());
        ASSERT_TRUE(presetFile(name).replaceWithText(juce::JSON::toString(juce::var(preset))));
    }
    const auto layout = editorLayout(workFolder.getChildFile("midi-layout"), 1.0f);
    ASSERT_TRUE(layout.count("menu") && layout.count("cpuMeter"));

    auto program = startProgram(true);
    const auto window = desktop->waitForWindow("Vantrel", 20s);
    ASSERT_TRUE(window.has_value());
    JackMidiSender sender(testDesktop().jackServerName());
    const auto port = std::string(JackMidiInput::clientName) + ":" + JackMidiInput::portName;
    ASSERT_TRUE(sender.connectTo(port, 30s)) << "the program's JACK MIDI port did not appear";
    // The stored state: +12 dB in, -6 dB out, so the clipped test signal peaks at 1.
    auto probe = playThrough();
    EXPECT_NEAR(peakOf(probe->left), 1.0f, 0.01f);

    const struct {
        std::uint8_t program;
        float lowestPeak, highestPeak;
    } changes[] = {{1, 0.0f, 0.085f}, {0, 0.5f, 0.85f}};  // Quiet at -20 dB, then Clean at 0 dB
    for (const auto& change : changes) {
        ASSERT_TRUE(sender.send({0xc0, change.program}, 5s)) << "the sender did not send";
        recordOnceSettled(*probe, [&](const JackProbe& recording) {
            const float peak = std::max(peakOf(recording.left), peakOf(recording.right));
            return peak > change.lowestPeak && peak < change.highestPeak;
        });
    }

    ASSERT_TRUE(waitForPaintedAndStill(*window, layout.at("cpuMeter"))) << "the editor did not settle";
    saveScreenshot(*window, "midi-editor.png");
    const auto menu = openMainMenu(*window, layout.at("menu"));
    ASSERT_TRUE(menu.has_value()) << "the main menu did not open";
    ASSERT_TRUE(waitForPaintedAndStill(*menu, {})) << "the menu did not settle";
    saveScreenshot(*menu, "midi-menu.png");
    ASSERT_TRUE(xdotool({"key", "Escape"}));

    closeWindow(*program);
    EXPECT_EQ(standAlone()["pluginState"]["presetName"].toString(), "Clean");
}

}  // namespace
}  // namespace vantrel::test
