#pragma once
// What an end-to-end suite runs the program in: an X server (Xvfb) on a free display number and
// a JACK server on the dummy driver at 48 kHz with 256-frame periods. Both start with the object
// and stop with it; their logs go to the given folder.
#include <chrono>
#include <memory>
#include <string>

#include <juce_core/juce_core.h>

#include "child_process.h"

namespace vantrel::test {

class TestDesktop {
public:
    explicit TestDesktop(const juce::File& logFolder);
    ~TestDesktop();
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    // Both servers came up and still run.
    bool isRunning();
    const std::string& displayName() const { return display; }
    const std::string& jackServerName() const { return jackName; }

private:
    void startXServer(const juce::File& logFolder);

    std::string display;
    std::string jackName;
    std::unique_ptr<ChildProcess> xServer;
    std::unique_ptr<ChildProcess> jackServer;
    bool jackReady = false;
};

}  // namespace vantrel::test
