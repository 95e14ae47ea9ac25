#pragma once
// The record of the product's running instances, kept in a small file in the system's temporary
// folder that every instance maps: it counts the instances and lets one automatic update check
// run per six hours across all of them. Every change to the file happens under the product's
// shared data lock. The folder is writable by every local user, so the file is never reached
// through a symbolic link, is created exclusively, and is used only when it is a regular file of
// this user; otherwise there is no record and every automatic check is due.
// Message thread: construction, isUpdateCheckDue(), destruction. Allocates only at construction.
#include <sys/types.h>

#include <cstdint>

#include <juce_core/juce_core.h>

#include "presets/shared_data_lock.h"

class SharedInstanceData {
public:
    static constexpr int fileSize = 528;
    static constexpr int slotCount = 32;
    static constexpr juce::int64 staleAfter = 86'400'000;  // 24 hours in ms
    static constexpr juce::int64 updateCheckInterval = 21'600'000;  // 6 hours in ms

    // "VantrelShared.dat" in the system's temporary folder.
    static juce::File defaultFile();

    // Opens or creates the file, clears the slots of instances that ended without unregistering
    // and registers this one. The lock must outlive this object.
    explicit SharedInstanceData(ZelvoSystem::SharedDataLock& lock, const juce::File& file = defaultFile());
    // Unregisters; the last instance deletes the file.
    ~SharedInstanceData();

    // True when the last automatic check across all instances is more than six hours ago (and
    // then records now), or when there is no record to ask.
    bool isUpdateCheckDue();

    // Slot of this instance (1 to slotCount), 0 when none was free or there is no record.
    int getOwnSlot() const { return ownSlot; }

private:
    void mapFile();
    void sweep(juce::int64 now);
    void registerInstance(juce::int64 now);
    void unregisterInstance();
    bool isStillTheMappedFile() const;

    std::int32_t readInt32(int offset) const;
    std::int64_t readInt64(int offset) const;
    void writeInt32(int offset, std::int32_t value);
    void writeInt64(int offset, std::int64_t value);

    ZelvoSystem::SharedDataLock& lock;
    const juce::File file;
    std::uint8_t* shared = nullptr;  // fileSize bytes mapped from the file, null when none
    dev_t mappedDevice = 0;
    ino_t mappedInode = 0;
    juce::int64 registeredAt = 0;
    int ownSlot = 0;

    JUCE_DECLARE_NON_COPYABLE(SharedInstanceData)
};
