#pragma once
// The record of the product's running instances, kept in a small file in the system's temporary
// folder that every instance reads and writes: it counts the instances and lets one automatic
// update check run per six hours across all of them. Every change to the file happens under the
// product's shared data lock. The folder is writable by every local user, so the file is never
// reached through a symbolic link, is created exclusively, and is used only when it is a regular
// file of this user; otherwise there is no record and every automatic check is due. It is read
// and written by offset, never mapped: a file cut short while in use then reads as no record
// instead of faulting at the next access.
// Message thread: construction, isUpdateCheckDue(), destruction. Allocates only at construction.
#include <array>
#include <cstdint>

#include <juce_core/juce_core.h>

#include "system/shared_data_lock.h"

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

    // True when the last automatic check across all instances is more than six hours ago or
    // lies in the future (and then records now), or when there is no record to ask.
    bool isUpdateCheckDue();

    // Slot of this instance (1 to slotCount), 0 when none was free or there is no record.
    int getOwnSlot() const { return ownSlot; }

private:
    using Record = std::array<std::uint8_t, fileSize>;

    void openFile();
    // False when the file no longer holds a whole record.
    bool readRecord(Record& record) const;
    bool writeRecord(const Record& record) const;
    void sweep(Record& record, juce::int64 now) const;
    void registerInstance(Record& record, juce::int64 now);
    void unregisterInstance(Record& record);
    bool isStillTheOpenFile() const;

    ZelvoSystem::SharedDataLock& lock;
    const juce::File file;
    int descriptor = -1;  // the file's, -1 when there is no record
    juce::int64 registeredAt = 0;
    int ownSlot = 0;

    JUCE_DECLARE_NON_COPYABLE(SharedInstanceData)
};
