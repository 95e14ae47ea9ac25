// The built plug-ins in real hosts, on the test desktop: jalv, a third-party LV2 host, runs the
// LV2 plug-in on the JACK server, where with no state it plays the factory sound as the renderer
// does, and shows its editor; in the project's own host each format's editor opens and closes
// again and again, and the VST3 one scales with its corner handle.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tests/plugin/plugin_host.h"
#include "tests/support/audio_files.h"
#include "tests/support/message_loop.h"

#include "tests/app/end_to_end/end_to_end_suite.h"
#include "tests/app/end_to_end/image_areas.h"
#include "tests/app/end_to_end/jack_probe.h"
#include "tests/app/end_to_end/test_desktop.h"
#include "tests/app/end_to_end/wait_until.h"
#include "tests/app/end_to_end/x_session.h"

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

constexpr int recordedFrames = 48000;
constexpr int longestLag = 4096;
// The chain's memory (model, filters, cabinet) of what it heard before a recording began, which
// the renderer did not hear: from here on the two must agree.
constexpr int settledFrames = 12000;

// The update check goes to a loopback port where nothing listens, probe sites included.
const char* const loopbackSettings = R"({"ServiceURL": "http://127.0.0.1:9", "InternetProbeURLs": "http://127.0.0.1:9"})";

// The LV2 plug-in's JACK ports under jalv are named after its port symbols.
const JackPortNames lv2Ports {"audio_in_", "audio_out_"};

// Smallest worst difference between the recording and the expected signal over the lags tried,
// from `from` on.
double worstErrorAtBestLag(const std::vector<float>& recorded, const std::vector<float>& expected, int from)
{
    double best = 1e9;
    for (int lag = 0; lag < longestLag; ++lag) {
        double worst = 0.0;
        for (int n = from + lag; n < static_cast<int>(recorded.size()) && worst < best; ++n)
            worst = std::max(worst, static_cast<double>(std::abs(recorded[(size_t) n] - expected[(size_t) (n - lag)])));
        best = std::min(best, worst);
    }
    return best;
}

// Whether the editor in the photograph has painted and stopped changing since the previous one;
// the toolbar is left out, as its load meter follows the machine.
bool paintedAndStill(const juce::Image& photograph, juce::Image& previous)
{
    constexpr int toolbarHeight = 24;
    if (!photograph.isValid() || isOneColour(photograph)) {
        previous = {};
        return false;
    }
    const auto below = photograph.getBounds().withTrimmedTop(toolbarHeight);
    const bool still = previous.isValid() && previous.getBounds() == photograph.getBounds() &&
                       !differIn(previous, photograph, below);
    previous = photograph;
    return still;
}

class PluginEndToEnd : public EndToEndSuite {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EndToEndSuite::SetUp());
        ASSERT_TRUE(settingsFile().replaceWithText(loopbackSettings));
    }

    std::vector<std::string> hostEnvironment() const
    {
        return {"PATH=/usr/bin:/bin", "HOME=" + home.getFullPathName().toStdString(),
                "XDG_CONFIG_HOME=" + home.getChildFile(".config").getFullPathName().toStdString(),
                "JACK_DEFAULT_SERVER=" + testDesktop().jackServerName(), "JACK_NO_AUDIO_RESERVATION=1",
                std::string("LV2_PATH=") + VANTREL_LV2_FOLDER};
    }
};

TEST_F(PluginEndToEnd, JalvDescribesAndRunsTheLv2PlugIn)
{
    const std::string info = log("lv2info.log");
    const std::string command = std::string("LV2_PATH='") + VANTREL_LV2_FOLDER + "' " + VANTREL_LV2INFO + " " + VANTREL_LV2_URI +
                                " >'" + info + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << info;
    const auto description = juce::File(info).loadFileAsString();
    EXPECT_FALSE(description.containsIgnoreCase("error")) << description;
    EXPECT_TRUE(description.contains("Vantrel")) << description;

    // jalv reads commands and quits at the end of its input.
    ChildProcess jalv(VANTREL_JALV, {"-x", "-n", "VantrelLV2", VANTREL_LV2_URI}, hostEnvironment(), log("jalv.log"),
                      ChildProcess::Input::silentPipe);
    JackProbe probe(testDesktop().jackServerName(), recordedFrames);
    ASSERT_TRUE(probe.waitForClient("VantrelLV2", 30s, lv2Ports)) << "jalv's ports did not appear: " << log("jalv.log");
    probe.connectTo("VantrelLV2", lv2Ports);

    // With no state the plug-in plays the factory amp through the factory cabinet at its default
    // settings. They load in the background: it has settled once a recording agrees with the
    // renderer on the same settings, and the recording after that must agree too.
    const juce::File factory(VANTREL_FACTORY_FOLDER);
    const auto model = factory.getChildFile("models/Vantrel Drive.nam");
    const auto cabinet = factory.getChildFile("cabinets/Vantrel 4x12.wav");
    ASSERT_TRUE(model.existsAsFile() && cabinet.existsAsFile()) << factory.getFullPathName();
    const auto distanceFromRenderer = [&] {
        const auto played = home.getChildFile("played.wav");
        const auto rendered = home.getChildFile("rendered.wav");
        writeWav(played, {probe.played}, 48000.0);
        const std::string command = std::string(VANTREL_RENDER_PROGRAM) + " --model '" +
                                    model.getFullPathName().toStdString() + "' --ir '" +
                                    cabinet.getFullPathName().toStdString() + "' --rate 48000 --block 256 '" +
                                    played.getFullPathName().toStdString() + "' '" +
                                    rendered.getFullPathName().toStdString() + "' 2>" + log("render.log");
        if (std::system(command.c_str()) != 0)
            return 1e9;
        return worstErrorAtBestLag(probe.left, readWav(rendered).channels.at(0), settledFrames);
    };
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    double distance = 1e9;
    while (distance > 1e-4 && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(probe.record(20s)) << "the recording did not fill";
        distance = distanceFromRenderer();
    }
    ASSERT_LT(distance, 1e-4) << "jalv never played what the renderer plays: " << log("jalv.log");
    ASSERT_TRUE(probe.record(20s)) << "the recording did not fill";
    EXPECT_LT(distanceFromRenderer(), 1e-4);
    EXPECT_EQ(probe.left, probe.right) << "both outputs carry the same signal";
    EXPECT_TRUE(jalv.isRunning()) << log("jalv.log");
    jalv.stop(SIGINT, 10s);
}

// A window that shows a hosted editor as a host's plug-in window does, sized by the editor.
class HostWindow : public juce::DocumentWindow {
public:
    HostWindow(const juce::String& title, juce::AudioProcessorEditor& editor)
        : juce::DocumentWindow(title, juce::Colours::black, 0)
    {
        setUsingNativeTitleBar(true);
        setContentNonOwned(&editor, true);
        setTopLeftPosition(40, 40);
        setVisible(true);
    }
};

// File descriptors and threads of this process: what leaks when an editor leaves something open.
int openFileDescriptors()
{
    return juce::File("/proc/self/fd").getNumberOfChildFiles(juce::File::findFilesAndDirectories);
}

int threads()
{
    return juce::File("/proc/self/task").getNumberOfChildFiles(juce::File::findDirectories);
}

// The project's own host on the test X server, with the framework initialised for it.
class EditorInTestHost : public PluginEndToEnd {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PluginEndToEnd::SetUp());
        setenv("DISPLAY", testDesktop().displayName().c_str(), 1);
        setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv("XDG_CONFIG_HOME", home.getChildFile(".config").getFullPathName().toRawUTF8(), 1);
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        host = std::make_unique<PluginHost>();
    }

    void TearDown() override
    {
        host = nullptr;
        gui = nullptr;
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance(PluginFormat format)
    {
        juce::AudioProcessor::BusesLayout stereo;
        stereo.inputBuses.add(juce::AudioChannelSet::stereo());
        stereo.outputBuses.add(juce::AudioChannelSet::stereo());
        juce::String error;
        auto instance = host->create(format, 48000.0, 256, stereo, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    // Closes a hosted editor as a host does. Messages the framework's embedding posted for it
    // (it reacts to the plug-in's window with messages that refer to itself) are delivered first.
    static void close(std::unique_ptr<HostWindow>& window, std::unique_ptr<juce::AudioProcessorEditor>& editor)
    {
        EXPECT_TRUE(deliverPendingMessages());
        window = nullptr;
        editor = nullptr;
        EXPECT_TRUE(deliverPendingMessages());
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    std::unique_ptr<PluginHost> host;
};

// The VST3 editor opens at the stored scale, grows when its corner handle is dragged, keeps the
// new scale when opened again, and opening and closing it again and again leaves nothing behind.
TEST_F(EditorInTestHost, Vst3EditorOpensScalesAndClosesRepeatedly)
{
    auto instance = createInstance(PluginFormat::vst3);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->hasEditor());

    const juce::String title = "Vantrel VST3";
    std::pair<int, int> expectedSize {800, 358};
    int descriptorsAfterFirst = 0, threadsAfterFirst = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditor());
        ASSERT_NE(editor, nullptr);
        auto window = std::make_unique<HostWindow>(title, *editor);

        std::optional<Window> shown;
        juce::Image photograph, previous;
        ASSERT_TRUE(runMessageLoopUntil(
            [&] {
                shown = desktop->waitForWindowTitled(title.toStdString(), 0ms);
                if (!shown || desktop->sizeOf(*shown) != expectedSize)
                    return false;
                photograph = desktop->photograph(*shown);
                return paintedAndStill(photograph, previous);
            },
            20000))
            << "the editor did not show at " << expectedSize.first << " x " << expectedSize.second;

        if (round == 0)
            EXPECT_TRUE(writeToTestOutput(photograph, "plugin-editor-vst3.png"));
        if (round == 1) {
            // The handle sits in the bottom-right corner; dragging it by a quarter of the
            // editor's width makes the interface 125 % and stores that scale.
            const auto bounds = desktop->boundsOf(*shown);
            const juce::Point<int> handle(bounds.getRight() - 8, bounds.getBottom() - 8);
            desktop->dragFrom(handle, handle + juce::Point<int>(200, 90));
            expectedSize = {1000, 448};
            EXPECT_TRUE(runMessageLoopUntil([&] { return desktop->sizeOf(*shown) == expectedSize; }, 20000))
                << "the host window did not follow the editor to 125 %";
        }

        close(window, editor);
        if (round == 1) {
            descriptorsAfterFirst = openFileDescriptors();
            threadsAfterFirst = threads();
        }
    }
    // Rounds two and three open and close as round one did, and leave as much open.
    EXPECT_EQ(openFileDescriptors(), descriptorsAfterFirst);
    EXPECT_EQ(threads(), threadsAfterFirst);
}

// The LV2 editor in the same host: the framework's LV2 embedding on Linux keeps the plug-in's
// window in a parent it never sizes, so nothing of it can be seen or dragged there (jalv shows
// it below); the host's editor still takes the size the plug-in asks for, and opening and
// closing it again and again leaves nothing behind.
TEST_F(EditorInTestHost, Lv2EditorOpensAndClosesRepeatedly)
{
    auto instance = createInstance(PluginFormat::lv2);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->hasEditor());

    int descriptorsAfterFirst = 0, threadsAfterFirst = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditor());
        ASSERT_NE(editor, nullptr);
        auto window = std::make_unique<HostWindow>("Vantrel LV2", *editor);
        EXPECT_TRUE(runMessageLoopUntil([&] { return editor->getWidth() == 800 && editor->getHeight() == 358; },
                                        20000))
            << "the editor asked for " << editor->getWidth() << " x " << editor->getHeight();
        close(window, editor);
        if (round == 1) {
            descriptorsAfterFirst = openFileDescriptors();
            threadsAfterFirst = threads();
        }
    }
    EXPECT_EQ(openFileDescriptors(), descriptorsAfterFirst);
    EXPECT_EQ(threads(), threadsAfterFirst);
}

// jalv's window shows the LV2 editor, embedded through its UI library as any LV2 host would.
TEST_F(PluginEndToEnd, JalvShowsTheLv2Editor)
{
    auto environment = hostEnvironment();
    environment.push_back("DISPLAY=" + testDesktop().displayName());
    ChildProcess jalv(VANTREL_JALV_GTK, {"-x", "-n", "VantrelLV2UI", VANTREL_LV2_URI}, environment,
                      log("jalv-gtk.log"), ChildProcess::Input::silentPipe);
    std::optional<Window> shown;
    juce::Image photograph, previous;
    ASSERT_TRUE(waitUntil(
        [&] {
            shown = desktop->waitForWindowTitled("Vantrel", 0ms);
            if (!shown)
                return false;
            const auto [width, height] = desktop->sizeOf(*shown);
            if (width < 800 || height < 358)
                return false;
            photograph = desktop->photograph(*shown);
            return paintedAndStill(photograph, previous);
        },
        30s))
        << "jalv did not show the editor: " << log("jalv-gtk.log");
    EXPECT_TRUE(writeToTestOutput(photograph, "plugin-editor-lv2.png"));
    jalv.stop(SIGINT, 10s);
}

}  // namespace
}  // namespace vantrel::test
