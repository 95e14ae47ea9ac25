#include "online/shared_instance_data.h"

#include <fcntl.h>
#include <signal.h>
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

// Moves a whole record through pread or pwrite; false when the file ends first or fails.
template <typename Transfer> bool transferWholeRecord(Transfer transfer)
{
    std::size_t done = 0;
    while (done < (std::size_t) SharedInstanceData::fileSize) {
        const auto count = transfer(done, (std::size_t) SharedInstanceData::fileSize - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += (std::size_t) count;
    }
    return true;
}

bool writeZeros(int fd)
{
    const std::uint8_t zeros[SharedInstanceData::fileSize] = {};
    return transferWholeRecord(
        [&](std::size_t done, std::size_t left) { return ::pwrite(fd, zeros + done, left, (off_t) done); });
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

std::int32_t readInt32(const std::uint8_t* record, int offset)
{
    return (std::int32_t) juce::ByteOrder::littleEndianInt(record + offset);
}

std::int64_t readInt64(const std::uint8_t* record, int offset)
{
    return (std::int64_t) juce::ByteOrder::littleEndianInt64(record + offset);
}

void writeInt32(std::uint8_t* record, int offset, std::int32_t value)
{
    const auto bytes = juce::ByteOrder::swapIfBigEndian((juce::uint32) value);
    std::memcpy(record + offset, &bytes, sizeof bytes);
}

void writeInt64(std::uint8_t* record, int offset, std::int64_t value)
{
    const auto bytes = juce::ByteOrder::swapIfBigEndian((juce::uint64) value);
    std::memcpy(record + offset, &bytes, sizeof bytes);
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
    // Opening, creating and registering form one locked step, so no instance reads a file that
    // another is still filling.
    const ZelvoSystem::SharedDataLock::ScopedHold guard(&lock);
    openFile();
    Record record;
    if (descriptor < 0 || !readRecord(record))
        return;
    const auto now = juce::Time::currentTimeMillis();
    sweep(record, now);
    registerInstance(record, now);
    if (!writeRecord(record))
        ownSlot = 0;
}

SharedInstanceData::~SharedInstanceData()
{
    if (descriptor < 0)
        return;
    {
        const ZelvoSystem::SharedDataLock::ScopedHold guard(&lock);
        Record record;
        if (readRecord(record)) {
            unregisterInstance(record);
            // Decided under the lock, so an instance registering meanwhile never loses its file.
            if (writeRecord(record) && readInt32(record.data(), instanceCountOffset) == 0 && isStillTheOpenFile())
                ::unlink(file.getFullPathName().toRawUTF8());
        }
    }
    ::close(descriptor);
}

bool SharedInstanceData::isUpdateCheckDue()
{
    if (descriptor < 0)
        return true;
    const ZelvoSystem::SharedDataLock::ScopedHold guard(&lock);
    Record record;
    if (!readRecord(record))
        return true;
    const auto now = juce::Time::currentTimeMillis();
    const auto lastCheck = readInt64(record.data(), lastUpdateCheckOffset);
    // A last check in the future (a clock set back, a damaged file) would hold every check off
    // until then, so it counts as long ago.
    if (lastCheck <= now && now - lastCheck <= updateCheckInterval)
        return false;
    writeInt64(record.data(), lastUpdateCheckOffset, now);
    writeRecord(record);
    return true;
}

void SharedInstanceData::openFile()
{
    const int fd = openOrCreate(file.getFullPathName().toRawUTF8());
    if (fd < 0)
        return;
    struct stat info { };
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_size >= fileSize)
        descriptor = fd;
    else
        ::close(fd);
}

bool SharedInstanceData::readRecord(Record& record) const
{
    return transferWholeRecord([&](std::size_t done, std::size_t left) {
        return ::pread(descriptor, record.data() + done, left, (off_t) done);
    });
}

bool SharedInstanceData::writeRecord(const Record& record) const
{
    return transferWholeRecord([&](std::size_t done, std::size_t left) {
        return ::pwrite(descriptor, record.data() + done, left, (off_t) done);
    });
}

void SharedInstanceData::sweep(Record& record, juce::int64 now) const
{
    auto* bytes = record.data();
    int live = 0;
    for (int slot = 1; slot <= slotCount; ++slot) {
        const auto pid = readInt32(bytes, slotProcessOffset(slot));
        if (pid == 0)
            continue;
        if (now - readInt64(bytes, slotTimeOffset(slot)) <= staleAfter && processExists(pid)) {
            ++live;
            continue;
        }
        writeInt64(bytes, slotTimeOffset(slot), 0);
        writeInt32(bytes, slotProcessOffset(slot), 0);
        if (readInt32(bytes, primarySlotOffset) == slot)
            writeInt32(bytes, primarySlotOffset, 0);
    }
    writeInt32(bytes, instanceCountOffset, live);
}

void SharedInstanceData::registerInstance(Record& record, juce::int64 now)
{
    auto* bytes = record.data();
    for (int slot = 1; slot <= slotCount; ++slot) {
        if (readInt32(bytes, slotProcessOffset(slot)) != 0)
            continue;
        writeInt64(bytes, slotTimeOffset(slot), now);
        writeInt32(bytes, slotProcessOffset(slot), (std::int32_t)::getpid());
        registeredAt = now;
        ownSlot = slot;
        writeInt32(bytes, instanceCountOffset, readInt32(bytes, instanceCountOffset) + 1);
        if (readInt32(bytes, primarySlotOffset) == 0)
            writeInt32(bytes, primarySlotOffset, slot);
        return;
    }
}

void SharedInstanceData::unregisterInstance(Record& record)
{
    if (ownSlot == 0)
        return;
    auto* bytes = record.data();
    // Another instance's sweep may have cleared a registration older than a day and given the
    // slot to a newer instance: only a slot still holding this registration is ours to clear.
    const bool stillOurs = readInt32(bytes, slotProcessOffset(ownSlot)) == (std::int32_t)::getpid() &&
                           readInt64(bytes, slotTimeOffset(ownSlot)) == registeredAt;
    if (stillOurs) {
        if (readInt32(bytes, primarySlotOffset) == ownSlot)
            writeInt32(bytes, primarySlotOffset, 0);
        writeInt64(bytes, slotTimeOffset(ownSlot), 0);
        writeInt32(bytes, slotProcessOffset(ownSlot), 0);
        writeInt32(bytes, instanceCountOffset, juce::jmax(0, readInt32(bytes, instanceCountOffset) - 1));
    }
    ownSlot = 0;
}

bool SharedInstanceData::isStillTheOpenFile() const
{
    struct stat opened { };
    struct stat atPath { };
    return ::fstat(descriptor, &opened) == 0 && ::lstat(file.getFullPathName().toRawUTF8(), &atPath) == 0 &&
           atPath.st_dev == opened.st_dev && atPath.st_ino == opened.st_ino;
}
