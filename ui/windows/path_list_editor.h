#pragma once
// Edits one list of library folders: a title, the folders one per row, "Add..." (a folder
// chooser) and "Remove" (the selected row). Every change the user makes is handed to onChanged
// as the whole new list; the editor stores nothing itself.
// Message thread only; changes allocate.
#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/windows/path_list_box.h"

class PathListEditor : public juce::Component, public juce::ListBoxModel {
public:
    explicit PathListEditor(const juce::String& title);
    ~PathListEditor() override;

    // Called with the whole list after each change the user makes.
    std::function<void(const juce::Array<juce::File>&)> onChanged;

    // Shows these folders; reports nothing.
    void setPaths(const juce::Array<juce::File>& folders);
    const juce::Array<juce::File>& getPaths() const { return paths; }

    // The "Add..." action: asks for a folder, then adds it as addChosenFolder does.
    void addFolder();
    // Appends the folder when it exists and is not listed yet.
    void addChosenFolder(const juce::File& folder);
    // The "Remove" action: removes the selected folder, if any.
    void removeSelectedFolder();

    juce::Label& getTitleLabel() { return titleLabel; }
    PathListBox& getList() { return list; }
    juce::TextButton& getAddButton() { return addButton; }
    juce::TextButton& getRemoveButton() { return removeButton; }

    void resized() override;
    int getNumRows() override { return paths.size(); }
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;

private:
    juce::Label titleLabel;
    PathListBox list;
    juce::TextButton addButton;
    juce::TextButton removeButton;
    juce::Array<juce::File> paths;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PathListEditor)
};
