#pragma once
// The product's persistent key/value store: a property set backed by one file, written a
// short while after each change and on destruction. Always writes JSON; the key/value-stream,
// compressed key/value-stream and XML readers migrate settings files written by the framework's
// own property files (a store moved from another program, or one edited by hand), which the next
// save rewrites as JSON. Several instances may share the
// file: a save reads it again and writes back only the keys this store changed (set or removed)
// since it loaded or last saved, so it never undoes another instance's settings.
// Message thread only (the save timer fires there). Saving is guarded by a mutex, and an
// optional shared data lock keeps running instances from reading and writing together.
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include "presets/save_timer.h"
#include "system/shared_data_lock.h"

namespace ZelvoSystem {

class SettingsFile : public juce::PropertySet, public juce::ChangeBroadcaster {
public:
    struct Options {
        juce::String applicationName;
        juce::String filenameSuffix;
        juce::String folderName;
        bool commonToAllUsers = false;
        bool ignoreCaseOfKeyNames = false;
        bool doNotSave = false;
        int millisecondsBeforeSaving = 3000;
        SharedDataLock* processLock = nullptr;
        SaveTimer* saveTimer = nullptr;  // null: a message-thread timer of the store's own

        // Where a store with these options lives.
        juce::File getDefaultFile() const;
    };

    explicit SettingsFile(const Options& options);
    ~SettingsFile() override;

    // Reads the file again; false when no format matched.
    bool reload();
    // Writes every property now; false leaves the needs-writing flag set for a later try.
    bool save();
    // Saves when something changed; true when nothing needed writing or the save worked.
    bool saveIfNeeded();
    bool needsToBeSaved() const;
    void setNeedsToBeSaved(bool shouldBeSaved);
    bool isValidFile() const { return loadedOk; }
    // Whether the file existed when the store was created: false on a first start.
    bool existedAtStart() const { return existed; }
    const juce::File& getFile() const { return file; }

protected:
    void propertyChanged() override;

private:
    // Add the file's properties to `into`; false when the file is not in that format.
    bool readFile(juce::StringPairArray& into) const;
    bool loadAsKeyValueStream(juce::StringPairArray& into) const;
    bool loadAsXml(juce::StringPairArray& into) const;
    bool loadAsJson(juce::StringPairArray& into) const;
    bool writeAsJson();

    juce::File file;
    Options options;
    bool existed = false;
    bool loadedOk = false;
    bool needsWriting = false;
    // The properties as this store last read or wrote them: what differs now is its own change.
    juce::StringPairArray lastLoadedOrSaved;
    juce::CriticalSection saveLock;
    MessageThreadSaveTimer ownSaveTimer;
    SaveTimer& saveTimer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsFile)
};

}  // namespace ZelvoSystem
