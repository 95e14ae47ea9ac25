#pragma once
// The message of the exception an action throws, or "(no error)" when it throws none,
// so tests can compare failure texts in tables.
#include <exception>
#include <functional>
#include <string>

namespace vantrel::test {

inline std::string errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no error)";
}

}  // namespace vantrel::test
