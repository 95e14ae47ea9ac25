#include "system/atomic_file_writer.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace ZelvoSystem {

namespace {
// Hidden and without the target's extension, so folder scans for the real files never see it.
// The process id keeps forked processes, whose random generators start alike, apart.
juce::File temporarySiblingOf(const juce::File& target)
{
    const auto suffix = juce::String(static_cast<int>(getpid())) + "-" +
                        juce::String::toHexString(juce::Random::getSystemRandom().nextInt64());
    return target.getSiblingFile("." + target.getFileName() + "." + suffix + ".tmp");
}

// Every byte reaches the disk or the write fails. A full disk or a file-size limit can accept
// part of a write without any error, so each write's count is checked and the rest retried.
bool writeWholeFile(const juce::File& file, const juce::String& text)
{
    const int descriptor = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

    if (descriptor < 0)
        return false;

    const char* remaining = text.toRawUTF8();
    size_t left = text.getNumBytesAsUTF8();
    bool complete = true;

    while (left > 0) {
        const ssize_t written = ::write(descriptor, remaining, left);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0) {
            complete = false;
            break;
        }

        remaining += written;
        left -= static_cast<size_t>(written);
    }

    complete = complete && ::fsync(descriptor) == 0;
    return ::close(descriptor) == 0 && complete;
}
}  // namespace

bool writeFileAtomically(const juce::File& target, const juce::String& text)
{
    const auto temporary = temporarySiblingOf(target);

    if (!writeWholeFile(temporary, text)) {
        temporary.deleteFile();
        return false;
    }

    // rename() swaps the directory entry in one step; juce::File::moveFileTo deletes the
    // target first, which would leave a moment with no file at all.
    if (std::rename(temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0) {
        temporary.deleteFile();
        return false;
    }

    return true;
}

}  // namespace ZelvoSystem
