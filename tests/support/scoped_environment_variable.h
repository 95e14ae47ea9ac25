#pragma once
// Sets an environment variable for the lifetime of a test and restores it after, even when the
// test stops early.
#include <cstdlib>
#include <optional>
#include <string>

namespace vantrel::test {

class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const char* variable, const std::string& value)
        : name(variable)
    {
        if (const char* current = std::getenv(variable))
            previous = current;
        setenv(variable, value.c_str(), 1);
    }
    ~ScopedEnvironmentVariable()
    {
        if (previous)
            setenv(name.c_str(), previous->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    const std::string name;
    std::optional<std::string> previous;
};

}  // namespace vantrel::test
