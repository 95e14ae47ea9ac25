#include "single_run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "wait_until.h"

namespace vantrel::test {

SingleRunLock::SingleRunLock(std::chrono::milliseconds timeout)
    : lockPath("/tmp/vantrel-end-to-end-" + std::to_string(getuid()) + ".lock")
{
    // The kernel lets go of the lock when its holder dies, even by SIGKILL.
    descriptor = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor >= 0)
        held = waitUntil([this] { return flock(descriptor, LOCK_EX | LOCK_NB) == 0; }, timeout);
}

SingleRunLock::~SingleRunLock()
{
    if (descriptor >= 0)
        close(descriptor);
}

}  // namespace vantrel::test
