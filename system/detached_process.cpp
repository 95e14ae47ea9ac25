#include "system/detached_process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace ZelvoSystem {
namespace {

// The executable file that PATH gives for `program`, or empty when there is none.
std::string resolveProgram(const juce::String& program)
{
    if (program.containsChar('/'))
        return access(program.toRawUTF8(), X_OK) == 0 ? program.toStdString() : std::string();

    const auto searchPath = juce::SystemStats::getEnvironmentVariable("PATH", "/usr/local/bin:/usr/bin:/bin");
    for (const auto& folder : juce::StringArray::fromTokens(searchPath, ":", {})) {
        if (folder.isEmpty())
            continue;
        const auto candidate = (folder + "/" + program).toStdString();
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// The launched program must not inherit the framework's sockets or any file this process has
// open, whether or not whoever opened them asked for close-on-exec. Marking them all (rather
// than closing) keeps the error pipe usable until the exec succeeds.
void markDescriptorsCloseOnExec()
{
    if (syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    // Kernels before 5.11: one call per possible descriptor.
    rlimit limit {};
    const int highest = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                            ? (int) std::min<rlim_t>(limit.rlim_cur, 1 << 20)
                            : 65536;
    for (int descriptor = 3; descriptor < highest; ++descriptor)
        fcntl(descriptor, F_SETFD, FD_CLOEXEC);
}

// Runs in the grandchild: only async-signal-safe calls from here on.
[[noreturn]] void execute(const char* path, char* const* argv, int errorPipe)
{
    markDescriptorsCloseOnExec();
    if (const int nullDevice = open("/dev/null", O_RDWR); nullDevice >= 0) {
        dup2(nullDevice, STDIN_FILENO);
        dup2(nullDevice, STDOUT_FILENO);
        dup2(nullDevice, STDERR_FILENO);
        if (nullDevice > STDERR_FILENO)
            close(nullDevice);
    }
    execve(path, argv, environ);
    const int error = errno;
    [[maybe_unused]] const auto written = write(errorPipe, &error, sizeof error);
    _exit(127);
}

}  // namespace

bool launchDetached(const juce::String& program, const juce::StringArray& arguments)
{
    const std::string path = resolveProgram(program);
    if (path.empty())
        return false;

    std::vector<std::string> words {program.toStdString()};
    for (const auto& argument : arguments)
        words.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // Closed by a successful exec; carries errno back when the exec fails.
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0)
        return false;

    const pid_t child = fork();
    if (child == 0) {
        // A new session, and a second fork so that init adopts the program and reaps it.
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0)
            execute(path.c_str(), argv.data(), errorPipe[1]);
        if (grandchild < 0) {
            const int error = errno;
            [[maybe_unused]] const auto written = write(errorPipe[1], &error, sizeof error);
        }
        _exit(0);
    }
    close(errorPipe[1]);

    bool started = false;
    if (child > 0) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
        int error = 0;
        ssize_t count;
        while ((count = read(errorPipe[0], &error, sizeof error)) < 0 && errno == EINTR) { }
        started = count == 0;
    }
    close(errorPipe[0]);
    return started;
}

}  // namespace ZelvoSystem
