/*
 * Runs the shared instance client as a child process, with one pipe on its standard input and one
 * on its standard output, and talks to it in lines. On start the client must print "slot N"; "due"
 * is answered by "due 0" or "due 1", and "quit" by "gone" before the client exits. Each reply is
 * read by readLine one byte at a time, with a 20-second poll limit for each byte, so a hung client
 * throws instead of blocking the test. child holds the process id until quit or kill reaps it and
 * sets it to -1, and the destructor tries quit first and falls back to kill.
 */
#include "tests/online/instance_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace vantrel::test {
namespace {

constexpr int replyTimeoutMs = 20000;

}  // namespace

InstanceProcess::InstanceProcess(const std::string& sharedFile, const std::string& lockFile)
{
    // A client that died must fail the test through an error, not end it through a signal.
    signal(SIGPIPE, SIG_IGN);
    int input[2];
    int output[2];
    // O_CLOEXEC closes the original pipe ends in the child at exec. The dup2 copies on standard
    // input and output stay open, so the client keeps only those two.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot create pipes");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::string program = SHARED_INSTANCE_CLIENT;
    char* argv[] = {program.data(), const_cast<char*>(sharedFile.c_str()), const_cast<char*>(lockFile.c_str()),
                    nullptr};
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends so that a read on fromChild sees end-of-file once the
    // client exits, rather than waiting on a write end the parent itself still holds.
    close(input[0]);
    close(output[1]);
    toChild = input[1];
    fromChild = output[0];
    if (spawned != 0)
        throw std::runtime_error("cannot start " + program);

    const auto line = readLine();
    if (line.rfind("slot ", 0) != 0)
        throw std::runtime_error("unexpected first line from the client: " + line);
    // For a first line of "slot 3", substr(5) leaves "3", so ownSlot becomes 3.
    ownSlot = std::stoi(line.substr(5));
}

InstanceProcess::~InstanceProcess()
{
    if (child > 0) {
        try {
            quit();
        } catch (...) {
            kill();
        }
    }
    close(toChild);
    close(fromChild);
}

bool InstanceProcess::isUpdateCheckDue()
{
    if (write(toChild, "due\n", 4) != 4)
        throw std::runtime_error("the client does not listen");
    const auto line = readLine();
    if (line != "due 0" && line != "due 1")
        throw std::runtime_error("unexpected answer from the client: " + line);
    return line == "due 1";
}

void InstanceProcess::quit()
{
    if (child <= 0)
        return;
    if (write(toChild, "quit\n", 5) != 5)
        throw std::runtime_error("the client does not listen");
    const auto line = readLine();
    int status = 0;
    // Reaps the child so it does not linger as a zombie. Setting child to -1 afterwards keeps the
    // destructor from sending quit a second time.
    waitpid(child, &status, 0);
    child = -1;
    if (line != "gone")
        throw std::runtime_error("the client did not end cleanly: " + line);
}

void InstanceProcess::kill()
{
    // Never with 0 or -1, which would address a whole process group or every process.
    if (child <= 0)
        return;
    ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    child = -1;
}

std::string InstanceProcess::readLine()
{
    std::string line;
    for (;;) {
        pollfd ready {fromChild, POLLIN, 0};
        // The limit applies to each character, not to the whole line.
        if (poll(&ready, 1, replyTimeoutMs) != 1)
            throw std::runtime_error("no answer from the client");
        char character = 0;
        // A read of 0 bytes means the client closed its output. The partial line goes into the
        // message.
        if (read(fromChild, &character, 1) != 1)
            throw std::runtime_error("the client closed its output after: " + line);
        if (character == '\n')
            return line;
        line += character;
    }
}

}  // namespace vantrel::test
