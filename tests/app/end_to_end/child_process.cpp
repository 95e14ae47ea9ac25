/*
 * Starts a program with posix_spawn, using the given arguments and a complete environment. Its
 * stdin is either /dev/null or a pipe whose write end the parent keeps open and never writes to,
 * and its stdout and stderr are appended to a log file. isRunning polls with waitpid and WNOHANG,
 * caching the status once the child is reaped so later calls skip waitpid. stop sends a signal,
 * waits out the grace period, then escalates to SIGKILL. The destructor stops the child with
 * SIGTERM and closes the pipe's write end.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace vantrel::test {

namespace {

// The pointers point into the strings, so the vector of texts must outlive their use; the final
// nullptr ends the array as exec requires.
std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment, const std::string& logFile, Input input)
{
    std::vector<std::string> argv {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = environment;
    auto argumentPointers = pointersTo(argv);
    auto environmentPointers = pointersTo(envp);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeEnds[2] = {-1, -1};
    // If pipe2 fails, stdin falls back to /dev/null. O_CLOEXEC keeps both ends out of the child,
    // and the dup2 onto stdin makes a copy without that flag.
    if (input == Input::silentPipe && pipe2(pipeEnds, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
        // The parent holds the write end open and never writes, so the child's reads wait instead
        // of seeing end of file.
        inputPipe = pipeEnds[1];
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // This must come after the open of stdout, so stderr duplicates the log file.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

    const int result = posix_spawn(&processId, program.c_str(), &actions, nullptr, argumentPointers.data(),
                                   environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its copy of the read end; only the child uses it.
    if (pipeEnds[0] >= 0)
        close(pipeEnds[0]);
    // posix_spawn returns an error number rather than setting errno, so any nonzero result is a
    // failure.
    if (result != 0) {
        if (inputPipe >= 0)
            close(inputPipe);
        throw std::runtime_error("cannot start " + program);
    }
}

ChildProcess::~ChildProcess()
{
    stop(SIGTERM);
    if (inputPipe >= 0)
        close(inputPipe);
}

bool ChildProcess::isRunning()
{
    if (exitStatus)
        return false;
    int status = 0;
    // waitpid returns 0 while the child still runs; once it returns the child's id, the child is
    // reaped and its status is kept.
    if (waitpid(processId, &status, WNOHANG) == processId) {
        exitStatus = status;
        return false;
    }
    return true;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (isRunning()) {
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Holds the raw wait status, not only the exit code.
    return exitStatus;
}

std::optional<int> ChildProcess::stop(int signal, std::chrono::milliseconds grace)
{
    if (!isRunning())
        return exitStatus;
    kill(processId, signal);
    if (auto status = waitForExit(grace))
        return status;
    kill(processId, SIGKILL);
    // After SIGKILL, waits up to five seconds and returns nullopt if the child still has not
    // exited.
    return waitForExit(std::chrono::seconds(5));
}

}  // namespace vantrel::test
