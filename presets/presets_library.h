#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "system/shared_data_lock.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// A factory preset as a processor ships it: a name and the parameter state in the value-tree
// binary form (juce::ValueTree::writeToStream).
struct FactoryPresetEntry {
    const char* name = nullptr;
    const void* data = nullptr;
    size_t size = 0;
};

// The presets the user chooses from: the built-in default, the processor's factory presets and
// the user presets kept as JSON files in the presets folder, listed by name (ignoring case,
// numbers in natural order). Applies presets to the processor's parameter tree, tracks whether
// the live settings differ from the chosen preset, and holds the two scratch states A and B.
// Message thread only. Reads and writes files; the folder is scanned and written under the
// product's shared data lock so that running instances share it safely.
// The parameter tree must be destroyed before the library (the processor frame does so); the
// library never touches the tree again once it is gone.
class PresetsLibrary : private juce::ValueTree::Listener {
public:
    struct Preset {
        int id = 0;
        juce::String name;
        juce::ValueTree state;  // type "STATE", one "PARAM" child ("id", "value") per parameter
        juce::StringArray extraData;  // alternating key and value, e.g. "modelFile", path
        // User presets: the file read at the scan or written when added. Its name may differ
        // from the preset's (a file renamed by hand), so updates and deletion go by the file.
        juce::File file;
    };

    using ExtraDataReader = std::function<juce::StringArray()>;
    using ExtraDataWriter = std::function<void(const juce::StringArray&)>;

    static constexpr int firstUserPresetId = 100;
    static constexpr const char* fileExtension = ".preset";
    static constexpr int slotA = 0;
    static constexpr int slotB = 1;
    // The setting that asks before a modified preset is left (off unless the user turns it on).
    static constexpr const char* askBeforeLeavingKey = "AskBeforeLeavingPreset";

    // The documents folder's "Zelvo engineering/Vantrel/Presets".
    static juce::File getDefaultPresetsFolder();

    explicit PresetsLibrary(const juce::String& defaultPresetName,
                            const juce::File& presetsFolder = getDefaultPresetsFolder());
    ~PresetsLibrary() override = default;

    // Takes the tree's current state as the built-in default, reads the user presets from the
    // presets folder (created when missing) and starts watching the tree for changes.
    void init(juce::AudioProcessorValueTreeState& parameterTree, ZelvoSystem::SharedDataLock& processLock);
    void addFactoryPresets(const FactoryPresetEntry* entries, int count);
    void setCallbacks(ExtraDataReader reader, ExtraDataWriter writer);

    // Fired when the current preset or the modified flag changes.
    std::function<void()> onChange;

    const Preset& currentPreset() const;
    int getCurrentPresetId() const { return currentPresetId; }
    bool isUserPreset() const { return currentPresetId >= firstUserPresetId; }
    const std::vector<Preset>& getFactoryList() const { return factoryPresets; }
    const std::vector<Preset>& getUserList() const { return userPresets; }
    juce::File getPresetsFolder() const { return presetsFolder; }

    bool isModified() const { return modified; }
    void setModified(bool shouldBeModified);

    void loadPreset(int id, bool apply);
    void nextPreset();
    void previousPreset();

    // The user preset that already has this name, or that is stored in the file a preset of this
    // name would be written to, or null. Names that differ only in characters a file name cannot
    // hold ("a/b", "ab") share a file. The preset with exceptId is not looked at.
    const Preset* findUserPresetClashingWith(const juce::String& name, int exceptId = -1) const;

    struct AddedPreset {
        int id = 0;
        bool written = false;
    };
    // Adds the preset and writes its file atomically. When the file cannot be written the preset
    // still stays in the list for this session, and `written` says so.
    AddedPreset addUserPreset(const juce::String& name, const juce::ValueTree& state,
                              const juce::StringArray& extraData);
    // False when the file could not be written: the modified mark then stays.
    bool updateCurrentUserPreset(const juce::ValueTree& state, const juce::StringArray& extraData);
    // Gives the user preset a new name, content and settings, in the file it already has ("Save
    // as" over an existing preset). False when there is no such preset or its file could not be
    // written.
    bool replaceUserPreset(int id, const juce::String& name, const juce::ValueTree& state,
                           const juce::StringArray& extraData);
    // Moves the current user preset to the file of its new name. The caller checks first that no
    // other preset clashes with the name. False when the new file could not be written; the
    // preset then keeps its name and file.
    bool renameCurrentUserPreset(const juce::String& newName);
    // Leaves the live settings as they are; the preceding user preset (or the default) becomes
    // current and is marked modified, since what plays is no longer any stored preset.
    bool deleteCurrentPreset();

    // Writes the live settings as a preset file named after the current preset, anywhere the
    // user chooses, so it can be shared.
    bool exportLiveSettings(const juce::File& destination) const;
    // A preset file from anywhere, not yet in the library; nothing when it cannot be read.
    static std::optional<Preset> readPresetFile(const juce::File& file);

    // Each slot remembers the preset its settings came from and whether they differed from it,
    // so the name and the modified mark follow the switch.
    void switchToSlot(int slot);
    void copyToOtherSlot();
    int getCurrentSlot() const { return currentSlot; }

    // The preset members of the processor's saved state: "presetName", "userPreset",
    // "modifiedPreset". Reading removes them from the object.
    void writeStateMembers(juce::DynamicObject& state) const;
    void readStateMembers(juce::DynamicObject& state);

    // The framework's program interface, answered with the factory list.
    int getNumPrograms() const;
    int getCurrentProgram() const;
    void setCurrentProgram(int index);
    juce::String getProgramName(int index) const;

private:
    struct Slot {
        bool valid = false;
        juce::ValueTree state;
        juce::StringArray extraData;
        int presetId = 0;
        bool modified = false;
    };

    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;

    void scanPresetsFolder();
    void sortUserPresets();
    void storeLiveSettingsIn(Slot& slot) const;
    void markSlotsOfPresetModified(int id);
    void cleanPreset(Preset& preset) const;
    bool writePresetFile(const Preset& preset) const;
    juce::File fileFor(const juce::String& presetName) const;
    const Preset* findPreset(int id) const;
    int neighbourPresetId(int step) const;
    void replaceParameterState(const juce::ValueTree& state);
    void applyExtraData(const juce::StringArray& extraData);
    juce::StringArray readExtraData() const;
    void notifyChange();

    juce::File presetsFolder;
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    ZelvoSystem::SharedDataLock* lock = nullptr;
    ExtraDataReader extraDataReader;
    ExtraDataWriter extraDataWriter;

    Preset defaultPreset;
    std::vector<Preset> factoryPresets;
    std::vector<Preset> userPresets;
    std::array<Slot, 2> slots;
    int currentSlot = slotA;
    int currentPresetId = 0;
    bool modified = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetsLibrary)
};
