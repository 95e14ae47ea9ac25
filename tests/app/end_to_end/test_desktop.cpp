#include "test_desktop.h"

#include <signal.h>
#include <unistd.h>

#include <thread>

#include "jack_probe.h"

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

// JACK keeps a machine-wide table of eight servers.
constexpr int jackServerTableSize = 8;

}  // namespace

TestDesktop::TestDesktop(const juce::File& folder)
    : runLock(240s),
      logFolder(folder)
{
    if (!runLock.isHeld())
        return;
    startXServer();
    startJackServer();
}

TestDesktop::~TestDesktop()
{
    // Time to unregister cleanly, so its entry in JACK's table is freed.
    if (jackServer != nullptr)
        jackServer->stop(SIGTERM, 20s);
    jackServer = nullptr;
    xSession = nullptr;
    xServer = nullptr;
}

bool TestDesktop::xServerRuns()
{
    return xServer != nullptr && xServer->isRunning();
}

bool TestDesktop::jackServerRuns()
{
    return jackReady && jackServer != nullptr && jackServer->isRunning();
}

std::string TestDesktop::logPath(const char* name) const
{
    return logFolder.getChildFile(name).getFullPathName().toStdString();
}

// Takes the first display number that has no lock file and waits for its socket.
void TestDesktop::startXServer()
{
    for (int number = 90 + getpid() % 50; number < 300 && xServer == nullptr; ++number) {
        if (juce::File("/tmp/.X" + juce::String(number) + "-lock").exists())
            continue;
        const auto name = ":" + std::to_string(number);
        auto server = std::make_unique<ChildProcess>(
            "/usr/bin/Xvfb",
            std::vector<std::string> {name, "-noreset", "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
            std::vector<std::string> {"PATH=/usr/bin:/bin"}, logPath("xvfb.log"));
        const juce::File socket("/tmp/.X11-unix/X" + juce::String(number));
        for (int wait = 0; wait < 200 && server->isRunning() && !socket.exists(); ++wait)
            std::this_thread::sleep_for(50ms);
        if (server->isRunning() && socket.exists()) {
            display = name;
            xServer = std::move(server);
            xSession = std::make_unique<XSession>(display);
        }
    }
}

// JACK frees a table entry only when a server of the same name starts again, so a server that
// was killed leaves its entry behind. Names from a pool as small as the table come back, and the
// entries of killed servers are reclaimed instead of piling up.
void TestDesktop::startJackServer()
{
    // Other users' test runs, or servers a killed run left behind, may fill the table for a while:
    // keep trying until they stop.
    const auto giveUp = std::chrono::steady_clock::now() + 120s;
    while (!jackReady && std::chrono::steady_clock::now() < giveUp) {
        tryEveryJackServerName();
        if (!jackReady)
            std::this_thread::sleep_for(1s);
    }
}

void TestDesktop::tryEveryJackServerName()
{
    for (int slot = 0; slot < jackServerTableSize && !jackReady; ++slot) {
        jackName = "vantrel-e2e-" + std::to_string(slot);
        if (JackProbe::serverAnswers(jackName))
            continue;  // another test run's
        jackServer = std::make_unique<ChildProcess>(
            "/usr/bin/jackd",
            std::vector<std::string> {"--no-realtime", "--sync", "-n", jackName, "-d", "dummy", "-r", "48000", "-p",
                                      "256"},
            std::vector<std::string> {"PATH=/usr/bin:/bin", "HOME=" + logFolder.getFullPathName().toStdString(),
                                      "JACK_NO_AUDIO_RESERVATION=1"},
            logPath("jackd.log"));
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!jackReady && jackServer->isRunning() && std::chrono::steady_clock::now() < deadline) {
            jackReady = JackProbe::serverAnswers(jackName);
            if (!jackReady)
                std::this_thread::sleep_for(100ms);
        }
    }
}

}  // namespace vantrel::test
