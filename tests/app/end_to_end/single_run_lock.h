#pragma once
// Lets one end-to-end run of this user at a time onto JACK. A JACK client's socket is named after
// the client and the user alone (/dev/shm/jack_<client>_<uid>_0), not after its server: two runs
// whose programs open a client of the same name at the same moment, each on a server of its own,
// unlink each other's socket, and one of them cannot open its client.
#include <chrono>
#include <string>

namespace vantrel::test {

class SingleRunLock {
public:
    // Waits up to the timeout for the other runs to finish.
    explicit SingleRunLock(std::chrono::milliseconds timeout);
    ~SingleRunLock();
    SingleRunLock(const SingleRunLock&) = delete;
    SingleRunLock& operator=(const SingleRunLock&) = delete;

    bool isHeld() const { return held; }
    const std::string& path() const { return lockPath; }

private:
    std::string lockPath;
    int descriptor = -1;
    bool held = false;
};

}  // namespace vantrel::test
