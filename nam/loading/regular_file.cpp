/*
 * Opens the path read-only without waiting, then checks the open descriptor with fstat and records
 * in open_problem why the file is refused: missing, unopenable, not a regular file, or above
 * max_size. read_at then reads through the same descriptor.
 */
#include "nam/loading/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace nam {

RegularFile::RegularFile(const std::filesystem::path& path, std::uint64_t max_size)
{
    // O_NONBLOCK makes opening a FIFO return at once; reads of a regular file ignore it.
    descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        // Only ENOENT counts as Missing; every other open error is CannotOpen.
        open_problem = errno == ENOENT ? Problem::Missing : Problem::CannotOpen;
        return;
    }
    // fstat on the descriptor checks the object actually opened, not whatever the path names
    // afterwards.
    struct stat status { };
    if (::fstat(descriptor, &status) != 0)
        open_problem = Problem::CannotOpen;
    else if (!S_ISREG(status.st_mode))
        open_problem = Problem::NotRegularFile;
    else if (static_cast<std::uint64_t>(status.st_size) > max_size)
        open_problem = Problem::TooLarge;
    else
        file_size = static_cast<std::uint64_t>(status.st_size);
}

RegularFile::~RegularFile()
{
    // A file refused after opening still holds its descriptor, so it is closed here as well.
    if (descriptor >= 0)
        ::close(descriptor);
}

bool RegularFile::read_at(std::uint64_t position, void* target, std::size_t count) const
{
    if (open_problem != Problem::None)
        return false;
    auto* bytes = static_cast<char*>(target);
    while (count > 0) {
        // pread takes its own offset, so the descriptor's file position is never used or moved.
        const ssize_t got = ::pread(descriptor, bytes, count, static_cast<off_t>(position));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before count bytes arrived; a short positive read advances and
        // asks for the rest.
        if (got <= 0)
            return false;
        bytes += got;
        count -= static_cast<std::size_t>(got);
        position += static_cast<std::uint64_t>(got);
    }
    return true;
}

}  // namespace nam
