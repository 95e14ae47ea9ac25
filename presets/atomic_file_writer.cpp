#include "presets/atomic_file_writer.h"

#include <cstdio>
#include <unistd.h>

namespace ZelvoSystem {

namespace {
constexpr size_t writeBufferSize = 16384;

// Hidden and without the target's extension, so folder scans for the real files never see it.
// The process id keeps forked processes, whose random generators start alike, apart.
juce::File temporarySiblingOf(const juce::File& target)
{
    const auto suffix = juce::String(static_cast<int>(getpid())) + "-" +
        juce::String::toHexString(juce::Random::getSystemRandom().nextInt64());
    return target.getSiblingFile("." + target.getFileName() + "." + suffix + ".tmp");
}

bool writeWholeFile(const juce::File& file, const juce::String& text)
{
    juce::FileOutputStream out(file, writeBufferSize);

    if (!out.openedOk())
        return false;

    const bool written = out.write(text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.flush();  // also syncs the file to disk
    return written && out.getStatus().wasOk();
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
