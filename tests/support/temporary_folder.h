#pragma once
// A new, empty folder under the system's temporary folder, created atomically with a
// unique name, so tests running in parallel processes never share one.
#include <string>

namespace vantrel::test {

// Creates the folder and returns its path; throws std::runtime_error when it cannot.
std::string makeTemporaryFolder(const std::string& prefix);

}  // namespace vantrel::test
