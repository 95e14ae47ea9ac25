/*
 * Keeps the factory and user preset lists, the current preset id, the modified flag and two slots,
 * and ties them to the processor's parameter tree. init copies the tree as the default preset and
 * scans the preset folder. Loading replaces the tree's state and hands the extra data to the
 * writer callback. Saving writes JSON files atomically under the shared data lock. A listener on
 * the tree marks the preset modified, and onChange reports each visible change.
 */
#include "presets/presets_library.h"

#include "system/atomic_file_writer.h"
#include "system/bounded_json.h"

#include <algorithm>

namespace {
const juce::Identifier stateType {"STATE"};
const juce::Identifier parameterType {"PARAM"};
const juce::Identifier idProperty {"id"};
const juce::Identifier valueProperty {"value"};

const juce::Identifier presetNameMember {"presetName"};
const juce::Identifier userPresetMember {"userPreset"};
const juce::Identifier modifiedPresetMember {"modifiedPreset"};

const juce::String presetFileExtension {PresetsLibrary::fileExtension};
constexpr int maximumDecimalPlaces = 15;

// Text members other than "presetName" are extra data; every other member is a parameter value.
void readPresetJson(const juce::var& json, PresetsLibrary::Preset& preset)
{
    // The state is reset first, so JSON that is not an object gives an empty parameter list rather
    // than an earlier one.
    preset.state = juce::ValueTree(stateType);

    auto* object = json.getDynamicObject();

    if (object == nullptr)
        return;

    for (const auto& member : object->getProperties()) {
        if (member.name == presetNameMember) {
            preset.name = member.value.toString();
        } else if (member.value.isString()) {
            preset.extraData.add(member.name.toString());
            preset.extraData.add(member.value.toString());
        } else {
            juce::ValueTree parameter(parameterType);
            parameter.setProperty(idProperty, member.name.toString(), nullptr);
            parameter.setProperty(valueProperty, member.value, nullptr);
            preset.state.appendChild(parameter, nullptr);
        }
    }
}

juce::String presetToJson(const PresetsLibrary::Preset& preset)
{
    auto* object = new juce::DynamicObject();
    // The var takes ownership of the object, so it is freed with json.
    const juce::var json(object);

    // presetName is set first, so an extra-data key or parameter id with the same name overwrites
    // it.
    object->setProperty(presetNameMember, preset.name);

    for (int i = 0; i + 1 < preset.extraData.size(); i += 2)
        if (preset.extraData[i].isNotEmpty())
            object->setProperty(preset.extraData[i], preset.extraData[i + 1]);

    for (const auto& child : preset.state) {
        const auto id = child[idProperty].toString();

        // Only PARAM children with an id are written; a parameter id equal to an extra-data key
        // replaces that key's text.
        if (child.hasType(parameterType) && id.isNotEmpty())
            object->setProperty(id, static_cast<double>(child[valueProperty]));
    }

    return juce::JSON::toString(json, false, maximumDecimalPlaces);
}

int indexOfId(const std::vector<PresetsLibrary::Preset>& list, int id)
{
    const auto found = std::find_if(list.begin(), list.end(), [id](const auto& p) { return p.id == id; });
    // -1 when no entry of the list has the id.
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}
}  // namespace

juce::File PresetsLibrary::getDefaultPresetsFolder()
{
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
        .getChildFile("Zelvo engineering")
        .getChildFile("Vantrel")
        .getChildFile("Presets");
}

PresetsLibrary::PresetsLibrary(const juce::String& defaultPresetName, const juce::File& folder)
    : presetsFolder(folder)
{
    defaultPreset.id = 0;
    defaultPreset.name = defaultPresetName;
    defaultPreset.state = juce::ValueTree(stateType);
}

void PresetsLibrary::init(juce::AudioProcessorValueTreeState& parameterTree, ZelvoSystem::SharedDataLock& processLock)
{
    parameters = &parameterTree;
    lock = &processLock;

    // The default preset holds the parameter values the tree has when init runs, and with id 0 it
    // becomes the first factory entry.
    defaultPreset.state = parameters->copyState();
    factoryPresets.push_back(defaultPreset);

    // Scanning after parameters is set lets cleanPreset drop unknown ids; before init, cleanPreset
    // returns without checking.
    scanPresetsFolder();

    // Registered on the tree's own handle so the listener follows replaceState().
    parameters->state.addListener(this);
}

void PresetsLibrary::addFactoryPresets(const FactoryPresetEntry* entries, int count)
{
    for (int i = 0; entries != nullptr && i < count; ++i) {
        Preset preset;
        // Ids 1 to count follow the default's 0, so when this runs once after init each factory id
        // equals its index in factoryPresets, which the program methods rely on.
        preset.id = i + 1;
        preset.name = juce::String::fromUTF8(entries[i].name);
        preset.state = juce::ValueTree::readFromData(entries[i].data, entries[i].size);
        factoryPresets.push_back(std::move(preset));
    }
}

void PresetsLibrary::setCallbacks(ExtraDataReader reader, ExtraDataWriter writer)
{
    extraDataReader = std::move(reader);
    extraDataWriter = std::move(writer);
}

void PresetsLibrary::scanPresetsFolder()
{
    // Writers in other instances take the same lock, so no file is being replaced while the folder
    // is listed.
    const ZelvoSystem::SharedDataLock::ScopedHold folderLock(lock);

    presetsFolder.createDirectory();
    const auto files = presetsFolder.findChildFiles(juce::File::findFiles, false, "*" + presetFileExtension);

    for (const auto& file : files) {
        // Unreadable, empty, malformed and too deeply nested files are left alone on disk.
        if (auto preset = readPresetFile(file)) {
            cleanPreset(*preset);
            userPresets.push_back(std::move(*preset));
        }
    }

    // Numbered in the order shown, so that ids do not depend on the order the folder lists files in.
    sortUserPresets();
    // User ids start at firstUserPresetId + 1 and follow the sorted order; three files sorted as
    // Alpha, beta and Gamma get the next three ids in that order.
    int nextId = firstUserPresetId + 1;
    for (auto& preset : userPresets)
        preset.id = nextId++;
}

std::optional<PresetsLibrary::Preset> PresetsLibrary::readPresetFile(const juce::File& file)
{
    const auto json = ZelvoSystem::parseBoundedJson(file.loadFileAsString());

    if (json.isVoid())
        return std::nullopt;

    Preset preset;
    // The file name becomes the preset's name unless the JSON holds a presetName member.
    preset.name = file.getFileNameWithoutExtension();
    preset.file = file;
    readPresetJson(json, preset);
    return preset;
}

void PresetsLibrary::sortUserPresets()
{
    std::stable_sort(userPresets.begin(), userPresets.end(), [](const Preset& a, const Preset& b) {
        // Natural, case-insensitive order puts "Preset 2" before "Preset 10"; equal names fall
        // back to the file name, so the order does not depend on the folder listing.
        const int byName = a.name.compareNatural(b.name, false);
        return byName != 0 ? byName < 0 : a.file.getFileName() < b.file.getFileName();
    });
}

void PresetsLibrary::cleanPreset(Preset& preset) const
{
    if (parameters == nullptr)
        return;

    // Walks backwards so that removing a child does not shift the children still to be visited.
    for (int i = preset.state.getNumChildren(); --i >= 0;) {
        auto child = preset.state.getChild(i);

        // Children that are not complete parameter entries are kept as they are.
        if (!child.hasType(parameterType) || !child.hasProperty(idProperty) || !child.hasProperty(valueProperty))
            continue;

        auto* parameter = parameters->getParameter(child[idProperty].toString());

        // Ids the tree has no parameter for are removed, so a preset naming parameters this tree
        // lacks still loads the rest.
        if (parameter == nullptr)
            preset.state.removeChild(i, nullptr);
        else if (child[valueProperty].isVoid())
            // Tree values are plain values, so the default is converted out of 0…1.
            child.setProperty(valueProperty, parameter->convertFrom0to1(parameter->getDefaultValue()), nullptr);
    }
}

juce::File PresetsLibrary::fileFor(const juce::String& presetName) const
{
    // createLegalFileName removes characters not allowed in file names, so two names can map to
    // one file; findUserPresetClashingWith checks for that.
    return presetsFolder.getChildFile(juce::File::createLegalFileName(presetName) + presetFileExtension);
}

bool PresetsLibrary::writePresetFile(const Preset& preset) const
{
    const ZelvoSystem::SharedDataLock::ScopedHold folderLock(lock);
    presetsFolder.createDirectory();
    // The text goes to a hidden sibling file that is renamed over the target, so other instances
    // see either the old file or the new one, never a partial file.
    return ZelvoSystem::writeFileAtomically(preset.file, presetToJson(preset));
}

const PresetsLibrary::Preset* PresetsLibrary::findPreset(int id) const
{
    // Factory presets are searched first; the default preset, id 0, is among them after init.
    for (const auto* list : {&factoryPresets, &userPresets})
        for (const auto& preset : *list)
            if (preset.id == id)
                return &preset;

    return nullptr;
}

const PresetsLibrary::Preset& PresetsLibrary::currentPreset() const
{
    const auto* preset = findPreset(currentPresetId);
    // An id that matches no preset, such as one whose preset was removed, falls back to the
    // default.
    return preset != nullptr ? *preset : defaultPreset;
}

void PresetsLibrary::setModified(bool shouldBeModified)
{
    // An unchanged flag raises no onChange.
    if (modified == shouldBeModified)
        return;

    modified = shouldBeModified;
    notifyChange();
}

void PresetsLibrary::notifyChange()
{
    if (onChange)
        onChange();
}

juce::StringArray PresetsLibrary::readExtraData() const
{
    return extraDataReader ? extraDataReader() : juce::StringArray();
}

void PresetsLibrary::replaceParameterState(const juce::ValueTree& state)
{
    if (parameters != nullptr)
        parameters->replaceState(state.createCopy());
}

void PresetsLibrary::applyExtraData(const juce::StringArray& extraData)
{
    if (extraDataWriter)
        extraDataWriter(extraData);
}

void PresetsLibrary::loadPreset(int id, bool apply)
{
    // An unknown id selects the default preset, 0.
    currentPresetId = findPreset(id) != nullptr ? id : 0;

    if (apply) {
        const auto& preset = currentPreset();
        replaceParameterState(preset.state);
        // Cleared before the extra data goes out: the files it requests belong to the preset.
        modified = false;
        applyExtraData(preset.extraData);
    }

    // onChange fires even when apply is false, as when a saved state selects a preset.
    notifyChange();
}

int PresetsLibrary::neighbourPresetId(int step) const
{
    const bool inUserList = isUserPreset();
    const auto& ownList = inUserList ? userPresets : factoryPresets;
    const auto& otherList = inUserList ? factoryPresets : userPresets;

    const int index = indexOfId(ownList, currentPresetId);
    const int target = index + step;

    // Within the current list a step moves one entry. Past either end it wraps into the other
    // list, to that list's first entry going forward and its last going back. From the last user
    // preset, next gives the first factory preset, the default after init.
    if (index >= 0 && target >= 0 && target < static_cast<int>(ownList.size()))
        return ownList[static_cast<size_t>(target)].id;

    // A current id missing from its list (index -1) also ends up here and jumps to an end of the
    // other list; with the other list empty, the step wraps within the current one.
    const auto& wrapList = otherList.empty() ? ownList : otherList;

    if (wrapList.empty())
        return 0;

    return step > 0 ? wrapList.front().id : wrapList.back().id;
}

void PresetsLibrary::nextPreset()
{
    loadPreset(neighbourPresetId(1), true);
}

void PresetsLibrary::previousPreset()
{
    loadPreset(neighbourPresetId(-1), true);
}

const PresetsLibrary::Preset* PresetsLibrary::findUserPresetClashingWith(const juce::String& name, int exceptId) const
{
    // A clash is either the same name or a different name that maps to the same file.
    const auto file = fileFor(name);
    for (const auto& preset : userPresets)
        if (preset.id != exceptId && (preset.name == name || preset.file == file))
            return &preset;
    return nullptr;
}

PresetsLibrary::AddedPreset PresetsLibrary::addUserPreset(const juce::String& name, const juce::ValueTree& state,
                                                          const juce::StringArray& extraData)
{
    int id = firstUserPresetId + 1;

    // Takes the lowest unused id above firstUserPresetId, so ids of deleted presets are reused:
    // with firstUserPresetId + 1 and + 3 taken, the new preset gets + 2.
    while (indexOfId(userPresets, id) >= 0)
        ++id;

    Preset preset;
    preset.id = id;
    preset.name = name;
    preset.state = state.createCopy();
    preset.extraData = extraData;
    preset.file = fileFor(name);
    cleanPreset(preset);
    // The preset joins the list even when the file write fails; the returned flag tells the
    // caller.
    const bool written = writePresetFile(preset);
    userPresets.push_back(std::move(preset));
    sortUserPresets();
    return {id, written};
}

bool PresetsLibrary::updateCurrentUserPreset(const juce::ValueTree& state, const juce::StringArray& extraData)
{
    const int index = indexOfId(userPresets, currentPresetId);

    if (index < 0)
        return false;

    auto& preset = userPresets[static_cast<size_t>(index)];
    preset.state = state.createCopy();
    preset.extraData = extraData;
    cleanPreset(preset);
    if (!writePresetFile(preset))
        return false;

    markSlotsOfPresetModified(currentPresetId);
    // Saving clears the modified flag, and setModified fires onChange only if the flag was set.
    setModified(false);
    return true;
}

bool PresetsLibrary::replaceUserPreset(int id, const juce::String& name, const juce::ValueTree& state,
                                       const juce::StringArray& extraData)
{
    const int index = indexOfId(userPresets, id);

    if (index < 0)
        return false;

    // Changes go into a copy, so the list is unchanged when the write fails; the file keeps its
    // old path even when the name changes.
    auto replaced = userPresets[static_cast<size_t>(index)];
    replaced.name = name;
    replaced.state = state.createCopy();
    replaced.extraData = extraData;
    cleanPreset(replaced);
    if (!writePresetFile(replaced))
        return false;

    userPresets[static_cast<size_t>(index)] = std::move(replaced);
    sortUserPresets();
    markSlotsOfPresetModified(id);
    return true;
}

bool PresetsLibrary::renameCurrentUserPreset(const juce::String& newName)
{
    const int index = indexOfId(userPresets, currentPresetId);

    if (index < 0)
        return false;

    auto& preset = userPresets[static_cast<size_t>(index)];
    auto renamed = preset;
    renamed.name = newName;
    renamed.file = fileFor(newName);
    // The new file is complete before the old one goes, so an interrupted rename loses nothing.
    if (!writePresetFile(renamed))
        return false;

    // When both names map to the same file, the write has already replaced it, and deleting it
    // would lose the preset.
    if (renamed.file != preset.file) {
        const ZelvoSystem::SharedDataLock::ScopedHold folderLock(lock);
        // The deletion takes the lock like every write to the folder.
        preset.file.deleteFile();
    }
    preset = std::move(renamed);
    sortUserPresets();
    notifyChange();
    return true;
}

bool PresetsLibrary::deleteCurrentPreset()
{
    if (!isUserPreset())
        return false;

    const int index = indexOfId(userPresets, currentPresetId);

    if (index < 0)
        return false;

    // The preset before it in the sorted list becomes current; deleting the first user preset
    // selects the default.
    currentPresetId = index == 0 ? 0 : userPresets[static_cast<size_t>(index - 1)].id;

    {
        const ZelvoSystem::SharedDataLock::ScopedHold folderLock(lock);
        userPresets[static_cast<size_t>(index)].file.deleteFile();
    }

    userPresets.erase(userPresets.begin() + index);
    // Marked even when it already was: the change callback must fire for the new current preset.
    modified = true;
    notifyChange();
    return true;
}

bool PresetsLibrary::exportLiveSettings(const juce::File& destination) const
{
    if (parameters == nullptr)
        return false;

    Preset exported;
    exported.name = currentPreset().name;
    exported.state = parameters->copyState();
    exported.extraData = readExtraData();
    // The live parameters and extra data are exported under the current preset's name; the user
    // list and the preset folder are untouched.
    return ZelvoSystem::writeFileAtomically(destination, presetToJson(exported));
}

void PresetsLibrary::storeLiveSettingsIn(Slot& slot) const
{
    // Needs parameters to be set; both callers check it first.
    slot.state = parameters->copyState();
    slot.extraData = readExtraData();
    slot.presetId = currentPresetId;
    slot.modified = modified;
    slot.valid = true;
}

void PresetsLibrary::markSlotsOfPresetModified(int id)
{
    // A slot holding this preset's former settings no longer matches what is stored.
    for (size_t i = 0; i < slots.size(); ++i)
        if (static_cast<int>(i) != currentSlot && slots[i].presetId == id)
            slots[i].modified = true;
}

void PresetsLibrary::switchToSlot(int slot)
{
    // Only the two slot indices are accepted, and only after init.
    if (slot == currentSlot || (slot != slotA && slot != slotB) || parameters == nullptr)
        return;

    // The live settings are stored in the slot being left, so switching back restores them.
    storeLiveSettingsIn(slots[static_cast<size_t>(currentSlot)]);
    currentSlot = slot;

    const auto& target = slots[static_cast<size_t>(slot)];

    // A slot never filled takes over the live settings, and with them the current preset.
    if (!target.valid)
        return;

    replaceParameterState(target.state);
    const bool presetStillExists = findPreset(target.presetId) != nullptr;
    // A slot whose preset is gone since it was filled falls back to the default and counts as
    // modified.
    currentPresetId = presetStillExists ? target.presetId : 0;
    // Set before the extra data goes out, as when a preset loads.
    modified = target.modified || !presetStillExists;
    applyExtraData(target.extraData);
    notifyChange();
}

void PresetsLibrary::copyToOtherSlot()
{
    // Overwrites the other slot with the live settings and marks it valid.
    if (parameters != nullptr)
        storeLiveSettingsIn(slots[static_cast<size_t>(1 - currentSlot)]);
}

void PresetsLibrary::writeStateMembers(juce::DynamicObject& state) const
{
    state.setProperty(presetNameMember, currentPreset().name);
    state.setProperty(userPresetMember, isUserPreset());
    state.setProperty(modifiedPresetMember, isModified());
}

void PresetsLibrary::readStateMembers(juce::DynamicObject& state)
{
    // The user flag picks which list is searched for the name; without the flag the factory list
    // is used.
    bool wasUserPreset = false;

    if (state.hasProperty(userPresetMember)) {
        wasUserPreset = static_cast<bool>(state.getProperty(userPresetMember));
        // Each member that is read is removed, so the caller's object keeps only the members this
        // class does not handle.
        state.removeProperty(userPresetMember);
    }

    if (state.hasProperty(presetNameMember)) {
        const auto name = state.getProperty(presetNameMember).toString();
        const auto& list = wasUserPreset ? userPresets : factoryPresets;
        const auto found = std::find_if(list.begin(), list.end(), [&name](const auto& p) { return p.name == name; });

        // A preset deleted since the state was saved, or the default, keeps the current one.
        if (found != list.end() && found->id != 0)
            loadPreset(found->id, false);

        state.removeProperty(presetNameMember);
    }

    if (state.hasProperty(modifiedPresetMember)) {
        // The stored flag is applied as is, and fires onChange when it differs from the current
        // one.
        setModified(static_cast<bool>(state.getProperty(modifiedPresetMember)));
        state.removeProperty(modifiedPresetMember);
    }
}

int PresetsLibrary::getNumPrograms() const
{
    // Only factory presets, the default included, are offered as host programs.
    return static_cast<int>(factoryPresets.size());
}

int PresetsLibrary::getCurrentProgram() const
{
    // User presets and unknown ids both report program 0.
    return currentPresetId < firstUserPresetId && findPreset(currentPresetId) != nullptr ? currentPresetId : 0;
}

void PresetsLibrary::setCurrentProgram(int index)
{
    // Only real factory programs: an unknown id would fall back to the default and wipe the
    // live settings.
    if (index > 0 && index < getNumPrograms())
        loadPreset(index, true);
}

juce::String PresetsLibrary::getProgramName(int index) const
{
    if (index < 0 || index >= getNumPrograms())
        return {};

    return factoryPresets[static_cast<size_t>(index)].name;
}

void PresetsLibrary::valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&)
{
    // Any property change in the tree marks the preset modified; loadPreset and switchToSlot set
    // the flag directly after they replace the state.
    setModified(true);
}
