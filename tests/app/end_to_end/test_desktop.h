#pragma once
// What an end-to-end suite runs the program in: an X server (Xvfb, 1280 × 800) on a free display
// number with a desktop session connected to it, and a JACK server on the dummy driver at 48 kHz
// with 256-frame periods. Both start with the object, once no other end-to-end run of this user is
// on the machine, and stop with it; their logs go to the given folder.
#include <memory>
#include <string>

#include <juce_core/juce_core.h>

#include "child_process.h"
#include "single_run_lock.h"
#include "x_session.h"

namespace vantrel::test {

class TestDesktop {
public:
    explicit TestDesktop(const juce::File& logFolder);
    ~TestDesktop();
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    // False when other runs kept the machine too long; then nothing was started.
    bool hasTheMachine() const { return runLock.isHeld(); }
    const std::string& runLockPath() const { return runLock.path(); }
    bool xServerRuns();
    bool jackServerRuns();
    const std::string& displayName() const { return display; }
    const std::string& jackServerName() const { return jackName; }
    // Stays connected for the whole suite, as a desktop session would; only while the X server runs.
    XSession& session() { return *xSession; }

private:
    void startXServer();
    void startJackServer();
    void tryEveryJackServerName();
    std::string logPath(const char* name) const;

    // Released last, once the servers have stopped.
    SingleRunLock runLock;
    juce::File logFolder;
    std::string display;
    std::string jackName;
    std::unique_ptr<ChildProcess> xServer;
    std::unique_ptr<XSession> xSession;
    std::unique_ptr<ChildProcess> jackServer;
    bool jackReady = false;
};

}  // namespace vantrel::test
