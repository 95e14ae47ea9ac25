/*
 * Polls a condition every 50 ms against a steady-clock deadline; the first check comes before any
 * deadline test, so even a zero timeout checks once.
 */
#include "wait_until.h"

#include <thread>

namespace vantrel::test {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace vantrel::test
