#pragma once
// A program started by a test with an environment of its own, stopped by its process id.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::test {

class ChildProcess {
public:
    // What the program reads: nothing (end of input at once), or a pipe that stays open and
    // silent while this object lives, for programs that read commands and quit at the end.
    enum class Input { none, silentPipe };

    // Starts program with arguments and exactly the given environment ("NAME=value" entries);
    // its output goes to logFile.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment, const std::string& logFile,
                 Input input = Input::none);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return processId; }
    bool isRunning();
    // Waits for the process to end by itself; its exit status, or none on time-out.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    // Sends signal, then SIGKILL after the grace period; returns the exit status.
    std::optional<int> stop(int signal, std::chrono::milliseconds grace = std::chrono::seconds(5));

private:
    pid_t processId = -1;
    std::optional<int> exitStatus;
    int inputPipe = -1;  // the writing end of a silent pipe, -1 when there is none
};

}  // namespace vantrel::test
