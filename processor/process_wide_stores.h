#pragma once
// The files every processor of one process shares: the lock the product's instances take
// around their shared files, the settings store and the record of running instances. A plug-in
// host may run many processors at once; they all read and write one settings store (a scale
// chosen in one editor is the next editor's scale), and the process counts as one instance in
// the record. Built with the first processor and closed, after a last save, with the last one.
// Message thread: construction and destruction (through juce::SharedResourcePointer, which
// guards them with a lock of its own). The members keep their own threading rules.
#include "online/shared_instance_data.h"
#include "presets/settings_file.h"
#include "system/shared_data_lock.h"

class ProcessWideStores {
public:
    ProcessWideStores();

    ZelvoSystem::SharedDataLock& getSharedDataLock() { return sharedDataLock; }
    SharedInstanceData& getSharedInstanceData() { return sharedInstanceData; }
    ZelvoSystem::SettingsFile& getSettings() { return *settingsFile; }

private:
    ZelvoSystem::SharedDataLock sharedDataLock;
    // After the lock they use.
    SharedInstanceData sharedInstanceData {sharedDataLock};
    std::unique_ptr<ZelvoSystem::SettingsFile> settingsFile;

    JUCE_DECLARE_NON_COPYABLE(ProcessWideStores)
};
