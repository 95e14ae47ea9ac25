#pragma once
// Waiting for something a test can observe, with a generous deadline, instead of a fixed sleep.
#include <chrono>
#include <functional>

namespace vantrel::test {

// Checks the condition every 50 ms until it holds or the timeout passes; whether it held.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace vantrel::test
