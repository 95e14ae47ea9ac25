#include "online/shared_instance_data.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Little-endian layout: a header of 16 bytes, then slot n (1 to 32) at byte 16 * n.
constexpr int instanceCountOffset = 0;
constexpr int primarySlotOffset = 4;
constexpr int lastUpdateCheckOffset = 8;
constexpr int slotTimeOffset(int slot)
{
    return 16 * slot;
}
constexpr int slotProcessOffset(int slot)
{
    return 16 * slot + 8;
}

// No symbolic link is followed, and a planted FIFO or device cannot block the open.
constexpr int openFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

bool writeZeros(int fd)
{
    const std::uint8_t zeros[SharedInstanceData::fileSize] = {};
    std::size_t written = 0;
    while (written < sizeof zeros) {
        const auto count = ::write(fd, zeros + written, sizeof zeros - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += (std::size_t) count;
    }
    return true;
}

// The file's descriptor, the file created zero-filled when missing; -1 when neither works.
int openOrCreate(const char* path)
{
    const int existing = ::open(path, openFlags);
    if (existing >= 0 || errno != ENOENT)
        return existing;

    // Exclusive: if anything appeared at the path meanwhile, it is not ours to use.
    const int created = ::open(path, openFlags | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    if (created < 0)
        return -1;
    if (!writeZeros(created)) {
        ::close(created);
        ::unlink(path);
        return -1;
    }
    return created;
}

bool processExists(std::int32_t pid)
{
    // Zero and negative ids would address process groups, not one process.
    if (pid <= 0)
        return false;
    return ::kill((pid_t) pid, 0) == 0 || errno == EPERM;
}

}  // namespace

juce::File SharedInstanceData::defaultFile()
{
    return juce::File::getSpecialLocation(juce::File::tempDirectory)
        .getChildFile(JUCE_APPLICATION_NAME_STRING "Shared.dat");
}

SharedInstanceData::SharedInstanceData(ZelvoSystem::SharedDataLock& sharedLock, const juce::File& sharedFile)
    : lock(sharedLock),
      file(sharedFile)
{
    // Opening, creating and registering form one locked step, so no instance maps a file that
    // another is still filling.
    const ZelvoSystem::SharedDataLock::ScopedHold guard(&lock);
    mapFile();
    if (shared == nullptr)
        return;
    const auto now = juce::Time::currentTimeMillis();
    sweep(now);
    registerInstance(now);
}

SharedInstanceData::~SharedInstanceData()
{
    if (shared == nullptr)
        return;
    {
        const ZelvoSystem::SharedDataLock::ScopedHold guard(&lock);
        unregisterInstance();
        // Decided under the lock, so an instance registering meanwhile never loses its file.
        if (readInt32(instanceCountOffset) == 0 && isStillTheMappedFile())
            ::unlink(file.getFullPathName().toRawUTF8());
    }
    ::munmap(shared, fileSize);
}

bool SharedInstanceData::isUpdateCheckDue()
{
    if (shared == nullptr)
        return true;
    const ZelvoSystem::SharedDataLock::ScopedHold guard(&lock);
    const auto now = juce::Time::currentTimeMillis();
    if (now - readInt64(lastUpdateCheckOffset) <= updateCheckInterval)
        return false;
    writeInt64(lastUpdateCheckOffset, now);
    return true;
}

void SharedInstanceData::mapFile()
{
    const int fd = openOrCreate(file.getFullPathName().toRawUTF8());
    if (fd < 0)
        return;
    struct stat info { };
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_size >= fileSize) {
        void* address = ::mmap(nullptr, fileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (address != MAP_FAILED) {
            shared = static_cast<std::uint8_t*>(address);
            mappedDevice = info.st_dev;
            mappedInode = info.st_ino;
        }
    }
    ::close(fd);
}

void SharedInstanceData::sweep(juce::int64 now)
{
    int live = 0;
    for (int slot = 1; slot <= slotCount; ++slot) {
        const auto pid = readInt32(slotProcessOffset(slot));
        if (pid == 0)
            continue;
        if (now - readInt64(slotTimeOffset(slot)) <= staleAfter && processExists(pid)) {
            ++live;
            continue;
        }
        writeInt64(slotTimeOffset(slot), 0);
        writeInt32(slotProcessOffset(slot), 0);
        if (readInt32(primarySlotOffset) == slot)
            writeInt32(primarySlotOffset, 0);
    }
    writeInt32(instanceCountOffset, live);
}

void SharedInstanceData::registerInstance(juce::int64 now)
{
    for (int slot = 1; slot <= slotCount; ++slot) {
        if (readInt32(slotProcessOffset(slot)) != 0)
            continue;
        writeInt64(slotTimeOffset(slot), now);
        writeInt32(slotProcessOffset(slot), (std::int32_t)::getpid());
        registeredAt = now;
        ownSlot = slot;
        writeInt32(instanceCountOffset, readInt32(instanceCountOffset) + 1);
        if (readInt32(primarySlotOffset) == 0)
            writeInt32(primarySlotOffset, slot);
        return;
    }
}

void SharedInstanceData::unregisterInstance()
{
    if (ownSlot == 0)
        return;
    // Another instance's sweep may have cleared a registration older than a day and given the
    // slot to a newer instance: only a slot still holding this registration is ours to clear.
    const bool stillOurs = readInt32(slotProcessOffset(ownSlot)) == (std::int32_t)::getpid() &&
                           readInt64(slotTimeOffset(ownSlot)) == registeredAt;
    if (stillOurs) {
        if (readInt32(primarySlotOffset) == ownSlot)
            writeInt32(primarySlotOffset, 0);
        writeInt64(slotTimeOffset(ownSlot), 0);
        writeInt32(slotProcessOffset(ownSlot), 0);
        writeInt32(instanceCountOffset, juce::jmax(0, readInt32(instanceCountOffset) - 1));
    }
    ownSlot = 0;
}

bool SharedInstanceData::isStillTheMappedFile() const
{
    struct stat info { };
    return ::lstat(file.getFullPathName().toRawUTF8(), &info) == 0 && info.st_dev == mappedDevice &&
           info.st_ino == mappedInode;
}

std::int32_t SharedInstanceData::readInt32(int offset) const
{
    return (std::int32_t) juce::ByteOrder::littleEndianInt(shared + offset);
}

std::int64_t SharedInstanceData::readInt64(int offset) const
{
    return (std::int64_t) juce::ByteOrder::littleEndianInt64(shared + offset);
}

void SharedInstanceData::writeInt32(int offset, std::int32_t value)
{
    const auto bytes = juce::ByteOrder::swapIfBigEndian((juce::uint32) value);
    std::memcpy(shared + offset, &bytes, sizeof bytes);
}

void SharedInstanceData::writeInt64(int offset, std::int64_t value)
{
    const auto bytes = juce::ByteOrder::swapIfBigEndian((juce::uint64) value);
    std::memcpy(shared + offset, &bytes, sizeof bytes);
}
