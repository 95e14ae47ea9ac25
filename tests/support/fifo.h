#pragma once
// A FIFO where a reader expects a file, and a bounded way to watch a reader meet it: a reader
// that opens it as a file waits for a writer that never comes. Header-only.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>

#include "tests/support/error_message.h"

namespace vantrel::test {

inline void makeFifo(const std::string& path)
{
    if (mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make a FIFO at " + path + ": " + std::strerror(errno));
}

struct BoundedError {
    std::string message;  // as errorOf() gives it
    bool finishedInTime = false;
};

// Runs read (which opens fifoPath) on a thread of its own and returns its error. When it is still
// running after limit, it is released by a writer that opens and closes the FIFO at once: the
// reader then sees the end of the file and finishes, so a failing test still ends.
inline BoundedError errorOfReadingFifo(const std::string& fifoPath, const std::function<void()>& read,
                                       std::chrono::milliseconds limit)
{
    std::future<std::string> error = std::async(std::launch::async, [&read] { return errorOf(read); });
    const bool finishedInTime = error.wait_for(limit) == std::future_status::ready;
    // A writer can open without waiting only while a reader has the FIFO open (or is opening it).
    while (error.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        const int writer = open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            close(writer);
    }
    return {error.get(), finishedInTime};
}

}  // namespace vantrel::test
