#pragma once
// What the toolbar's preset controls do beyond a plain load: saving under a name that is taken
// (after "Replace?"), renaming, deleting after confirmation, asking before a modified preset is
// left (when the user wants that), and exporting and importing preset files.
// Questions and failures go out as message box options through showMessage, so the owner decides
// how they appear; the answer comes back as the chosen button's value (1 for the first button,
// 2 for the second of three, 0 for the last).
// Message thread only. Reads and writes files; import walks the library folders.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "processor/base_audio_processor.h"

namespace ZelvoUI {

class PresetCommands {
public:
    using ShowMessage = std::function<void(const juce::MessageBoxOptions&, std::function<void(int)>)>;

    // Messages are associated with owner, which draws them with its look and feel.
    PresetCommands(BaseAudioProcessor& processor, juce::Component& owner);

    ShowMessage showMessage;

    // The live settings as a new user preset, loaded at once; a taken name asks "Replace?".
    void saveAsNew(const juce::String& name);
    // Writes the live settings into the current user preset.
    void saveCurrent();
    void rename(const juce::String& newName);
    void confirmDelete();
    // Runs move at once, or, when the user asked to be asked and the preset is modified, after
    // they chose to save or discard the changes; not at all when they cancel.
    void leaveCurrentPresetThen(std::function<void()> move);

    // The setting behind leaveCurrentPresetThen; off unless the user turned it on.
    bool asksBeforeLeaving() const;
    void setAsksBeforeLeaving(bool shouldAsk);

    // File choosers for export and import; the choice then goes to the functions below.
    void chooseExportFile();
    void chooseImportFile();
    void exportTo(const juce::File& file);
    // Adds the preset file as a user preset and loads it. Model and cabinet files missing on
    // this machine are looked for by name in the library folders; the user is told of any not
    // found.
    void importFrom(const juce::File& file);

private:
    void addOrReplace(const juce::String& name, const juce::ValueTree& state, const juce::StringArray& extraData,
                      std::function<void()> afterLoading);
    void add(const juce::String& name, const juce::ValueTree& state, const juce::StringArray& extraData);
    void replace(int id, const juce::String& name, const juce::ValueTree& state, const juce::StringArray& extraData);
    void showSaveFailure(const juce::String& presetName);
    void tell(const juce::String& title, const juce::String& message);
    void ask(const juce::String& title, const juce::String& message, const juce::StringArray& buttons,
             std::function<void(int)> onAnswer);

    BaseAudioProcessor& processor;
    PresetsLibrary& library;
    juce::Component& owner;
    std::unique_ptr<juce::FileChooser> fileChooser;
    // Answers arrive after the message closes; by then the commands may be gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    JUCE_DECLARE_NON_COPYABLE(PresetCommands)
};

}  // namespace ZelvoUI
