#pragma once
// A regular file opened for reading, closed when this goes. Opening never waits: a FIFO, a
// device or a directory where a file was expected is refused instead of read (a FIFO nobody
// writes to would block the opening thread for ever), and so is a file above the caller's size.
// Loader threads only: it makes system calls.
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace nam {

class RegularFile {
public:
    enum class Problem { None, Missing, CannotOpen, NotRegularFile, TooLarge };

    // Opens path when it is a regular file of at most max_size bytes; problem() says why not.
    RegularFile(const std::filesystem::path& path, std::uint64_t max_size);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    Problem problem() const { return open_problem; }
    // The size when it was opened.
    std::uint64_t size() const { return file_size; }
    // Reads count bytes from position; false when the file ends before them or reading fails.
    bool read_at(std::uint64_t position, void* target, std::size_t count) const;

private:
    int descriptor = -1;
    std::uint64_t file_size = 0;
    Problem open_problem = Problem::None;
};

}  // namespace nam
