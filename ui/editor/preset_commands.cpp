/*
 * Carries out preset commands on the processor's PresetsLibrary, asking and telling the user
 * through the showMessage hook. ask wraps each answer so it is dropped once this object is gone;
 * tell is ask with one OK button and no handler. Saving under a name goes through addOrReplace,
 * which either adds at once or asks before replacing a clashing user preset, then runs a
 * follow-up. Import reuses that path after relocating missing asset files. File choosers are
 * asynchronous and pass the chosen file to exportTo or importFrom.
 */
#include "ui/editor/preset_commands.h"

#include "presets/asset_relocation.h"
#include "processor/parameter_table.h"
#include "ui/editor/library_roots.h"

namespace ZelvoUI {
namespace {

juce::File presetsExchangeFolder()
{
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
}

}  // namespace

PresetCommands::PresetCommands(BaseAudioProcessor& processorToUse, juce::Component& ownerToUse)
    : processor(processorToUse),
      library(processorToUse.getPresetsLibrary()),
      owner(ownerToUse)
{ }

void PresetCommands::tell(const juce::String& title, const juce::String& message)
{
    ask(title, message, {"OK"}, {});
}

void PresetCommands::ask(const juce::String& title, const juce::String& message, const juce::StringArray& buttons,
                         std::function<void(int)> onAnswer)
{
    // With no showMessage set nothing is shown and onAnswer never runs, so every command that
    // waits on an answer does nothing.
    if (!showMessage)
        return;
    auto options = juce::MessageBoxOptions()
                       .withIconType(juce::MessageBoxIconType::WarningIcon)
                       .withTitle(title)
                       .withMessage(message)
                       .withAssociatedComponent(&owner);
    for (const auto& button : buttons)
        options = options.withButton(button);
    // The weak pointer expires when this object and its alive pointer are destroyed, so a late
    // answer never reaches a destroyed object.
    std::weak_ptr<bool> stillAlive = alive;
    showMessage(options, [stillAlive, onAnswer = std::move(onAnswer)](int answer) {
        if (!stillAlive.expired() && onAnswer)
            onAnswer(answer);
    });
}

void PresetCommands::saveAsNew(const juce::String& name)
{
    addOrReplace(name, processor.getParameterTree()->copyState(), processor.getPresetExtraData(), {});
}

void PresetCommands::addOrReplace(const juce::String& name, const juce::ValueTree& state,
                                  const juce::StringArray& extraData, std::function<void()> afterLoading)
{
    // A clash is a user preset with this name, or one stored in the file this name would use.
    const auto* clash = library.findUserPresetClashingWith(name);
    if (clash == nullptr) {
        add(name, state, extraData);
        if (afterLoading)
            afterLoading();
        return;
    }

    const auto message = clash->name == name
                             ? "A preset named " + name.quoted() + " already exists."
                             : "The preset " + clash->name.quoted() + " is stored as " +
                                   clash->file.getFileName().quoted() + ", the file this name would use.";
    ask("Replace preset?", message + "\nReplace it?", {"Replace", "Cancel"},
        [this, id = clash->id, name, state, extraData, afterLoading](int answer) {
            if (answer != 1)
                return;
            replace(id, name, state, extraData);
            if (afterLoading)
                afterLoading();
        });
}

void PresetCommands::add(const juce::String& name, const juce::ValueTree& state, const juce::StringArray& extraData)
{
    // The preset is loaded even if its file was not written. It is then flagged modified, and the
    // failure message says its changes are kept.
    const auto added = library.addUserPreset(name, state, extraData);
    library.loadPreset(added.id, true);
    if (!added.written) {
        library.setModified(true);
        showSaveFailure(name);
    }
}

void PresetCommands::replace(int id, const juce::String& name, const juce::ValueTree& state,
                             const juce::StringArray& extraData)
{
    // On failure nothing is loaded; only the failure message is shown.
    if (library.replaceUserPreset(id, name, state, extraData))
        library.loadPreset(id, true);
    else
        showSaveFailure(name);
}

void PresetCommands::saveCurrent()
{
    if (!library.updateCurrentUserPreset(processor.getParameterTree()->copyState(), processor.getPresetExtraData()))
        showSaveFailure(library.currentPreset().name);
}

void PresetCommands::rename(const juce::String& newName)
{
    // Only user presets are renamed, and keeping the same name is a no-op.
    if (!library.isUserPreset() || newName == library.currentPreset().name)
        return;
    if (const auto* clash = library.findUserPresetClashingWith(newName, library.getCurrentPresetId())) {
        tell("Preset not renamed", "The name " + newName.quoted() + " is taken by the preset " + clash->name.quoted() +
                                       ".\nChoose another name.");
        return;
    }
    if (!library.renameCurrentUserPreset(newName))
        tell("Preset not renamed",
             "The preset could not be written to\n" + library.getPresetsFolder().getFullPathName() + ".");
}

void PresetCommands::confirmDelete()
{
    // The preset deleted is whichever is current when Delete (answer 1) is pressed, not
    // necessarily the one named in the question.
    ask("Warning", "Permanently delete preset\n" + library.currentPreset().name + " ?", {"Delete", "Cancel"},
        [this](int answer) {
            if (answer == 1)
                library.deleteCurrentPreset();
        });
}

bool PresetCommands::asksBeforeLeaving() const
{
    auto* settings = processor.getSettings();
    // Without a settings file the question is never asked; a missing key counts as off.
    return settings != nullptr && settings->getBoolValue(PresetsLibrary::askBeforeLeavingKey, false);
}

void PresetCommands::setAsksBeforeLeaving(bool shouldAsk)
{
    if (auto* settings = processor.getSettings())
        settings->setValue(PresetsLibrary::askBeforeLeavingKey, shouldAsk);
}

void PresetCommands::leaveCurrentPresetThen(std::function<void()> move)
{
    // move runs at once unless the user enabled the question and there are unsaved changes.
    if (!asksBeforeLeaving() || !library.isModified()) {
        move();
        return;
    }

    const auto message = "The preset " + library.currentPreset().name.quoted() + " has changes that are not saved.";
    // A non-user preset cannot be saved in place, so the choice is only Discard (1) or Cancel (0).
    if (!library.isUserPreset()) {
        ask("Leave this preset?", message + "\nUse \"Save preset as...\" to keep them.", {"Discard changes", "Cancel"},
            [move](int answer) {
                if (answer == 1)
                    move();
            });
        return;
    }
    // With three buttons, Save answers 1, Discard 2 and Cancel 0. Save moves on only if the write
    // succeeds; a failed write shows why and stays on the preset.
    ask("Leave this preset?", message, {"Save", "Discard changes", "Cancel"}, [this, move](int answer) {
        if (answer == 1 &&
            library.updateCurrentUserPreset(processor.getParameterTree()->copyState(), processor.getPresetExtraData()))
            move();
        else if (answer == 1)
            showSaveFailure(library.currentPreset().name);
        else if (answer == 2)
            move();
    });
}

void PresetCommands::showSaveFailure(const juce::String& presetName)
{
    tell("Preset not saved", "The preset " + presetName.quoted() + " could not be written to\n" +
                                 library.getPresetsFolder().getFullPathName() +
                                 ".\nIts changes are kept until you save again.");
}

void PresetCommands::chooseExportFile()
{
    // Proposes the preset name, made legal as a file name, plus the preset extension, in the
    // documents folder.
    const auto proposed = presetsExchangeFolder().getChildFile(
        juce::File::createLegalFileName(library.currentPreset().name) + PresetsLibrary::fileExtension);
    // The chooser is held in a member because launchAsync returns before the choice is made; a new
    // chooser replaces any earlier one.
    fileChooser = std::make_unique<juce::FileChooser>("Export preset", proposed,
                                                      juce::String("*") + PresetsLibrary::fileExtension);
    fileChooser->launchAsync(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                 juce::FileBrowserComponent::warnAboutOverwriting,
                             [this](const juce::FileChooser& chooser) {
                                 // A cancelled chooser gives an empty File, which is ignored. The
                                 // preset extension is added to the result, or replaces another
                                 // extension.
                                 if (chooser.getResult() != juce::File())
                                     exportTo(chooser.getResult().withFileExtension(PresetsLibrary::fileExtension));
                             });
}

void PresetCommands::chooseImportFile()
{
    fileChooser = std::make_unique<juce::FileChooser>("Import preset", presetsExchangeFolder(),
                                                      juce::String("*") + PresetsLibrary::fileExtension);
    fileChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             [this](const juce::FileChooser& chooser) {
                                 if (chooser.getResult() != juce::File())
                                     importFrom(chooser.getResult());
                             });
}

void PresetCommands::exportTo(const juce::File& file)
{
    if (!library.exportLiveSettings(file))
        tell("Preset not exported", "The preset could not be written to\n" + file.getFullPathName() + ".");
}

void PresetCommands::importFrom(const juce::File& file)
{
    // A file that is not a readable preset gives no value and adds nothing.
    const auto read = PresetsLibrary::readPresetFile(file);
    if (!read.has_value()) {
        tell("Preset not imported", file.getFullPathName() + "\nis not a preset file.");
        return;
    }

    juce::StringArray missing;
    auto extraData = read->extraData;
    // Without settings the library folders are unknown, so paths stay as stored and none are
    // reported missing.
    if (auto* settings = processor.getSettings()) {
        auto relocation = relocateMissingAssets(
            extraData, {{StateKeys::modelFile, LibraryRoots::read(*settings, LibraryRoots::modelKey)},
                        {StateKeys::irFile, LibraryRoots::read(*settings, LibraryRoots::impulseResponseKey)}});
        extraData = relocation.extraData;
        missing = relocation.missing;
    }

    // The missing files are reported only after the preset is added or replaced; cancelling the
    // replace skips the report.
    addOrReplace(read->name, read->state, extraData, [this, name = read->name, missing] {
        if (!missing.isEmpty())
            tell("Files not found", "The preset " + name.quoted() +
                                        " uses files that are not on this computer, nor in your library "
                                        "folders:\n" +
                                        missing.joinIntoString("\n") +
                                        "\nAdd them to a library folder and import the preset again.");
    });
}

}  // namespace ZelvoUI
