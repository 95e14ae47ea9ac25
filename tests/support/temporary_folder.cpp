/*
 * Turns the prefix into a mkdtemp pattern under the system temporary folder and returns the folder
 * that mkdtemp made.
 */
#include "tests/support/temporary_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace vantrel::test {

std::string makeTemporaryFolder(const std::string& prefix)
{
    const std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp rewrites the six X's in place, so it needs a writable, NUL-terminated copy of the
    // pattern.
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (mkdtemp(path.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder from " + pattern);
    return path.data();
}

}  // namespace vantrel::test
