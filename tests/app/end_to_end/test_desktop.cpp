#include "test_desktop.h"

#include <unistd.h>

#include <thread>

#include "jack_probe.h"

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

std::string logPath(const juce::File& folder, const char* name)
{
    return folder.getChildFile(name).getFullPathName().toStdString();
}

}  // namespace

TestDesktop::TestDesktop(const juce::File& logFolder)
    : jackName("vantrel-desktop-" + std::to_string(getpid()))
{
    startXServer(logFolder);
    jackServer = std::make_unique<ChildProcess>(
        "/usr/bin/jackd",
        std::vector<std::string>{"--no-realtime", "--sync", "-n", jackName, "-d", "dummy", "-r", "48000", "-p", "256"},
        std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + logFolder.getFullPathName().toStdString(),
                                 "JACK_NO_AUDIO_RESERVATION=1"},
        logPath(logFolder, "jackd.log"));
    jackReady = JackProbe::waitForServer(jackName, 20s);
}

TestDesktop::~TestDesktop()
{
    jackServer = nullptr;
    xServer = nullptr;
}

bool TestDesktop::isRunning()
{
    return xServer != nullptr && xServer->isRunning() && jackReady && jackServer->isRunning();
}

// Takes the first display number without a lock file and waits for its socket; the numbers
// start apart from the other end-to-end suite's so the two never race for one.
void TestDesktop::startXServer(const juce::File& logFolder)
{
    for (int number = 200 + getpid() % 50; number < 300 && xServer == nullptr; ++number) {
        if (juce::File("/tmp/.X" + juce::String(number) + "-lock").exists())
            continue;
        const auto name = ":" + std::to_string(number);
        auto server = std::make_unique<ChildProcess>(
            "/usr/bin/Xvfb", std::vector<std::string>{name, "-noreset", "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
            std::vector<std::string>{"PATH=/usr/bin:/bin"}, logPath(logFolder, "xvfb.log"));
        const juce::File socket("/tmp/.X11-unix/X" + juce::String(number));
        for (int wait = 0; wait < 200 && server->isRunning() && ! socket.exists(); ++wait)
            std::this_thread::sleep_for(50ms);
        if (server->isRunning() && socket.exists()) {
            display = name;
            xServer = std::move(server);
        }
    }
}

}  // namespace vantrel::test
