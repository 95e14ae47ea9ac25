#pragma once
// The "Library Folders" window: one folder list editor for model folders and one for
// impulse-response folders, and "Ok". It keeps no settings: each edit goes at once, as the
// whole new list, to the owner's callback, and every way of closing ends in the owner's close
// callback, which deletes the window. Message thread only; allocates.
#include <functional>

#include "ui/windows/path_list_editor.h"
#include "ui/windows/popup_window.h"

class LibraryPathsWindow : public ZelvoUI::PopupWindow {
public:
    using RootsCallback = std::function<void(const juce::Array<juce::File>&)>;

    LibraryPathsWindow(const juce::Array<juce::File>& namRoots, const juce::Array<juce::File>& irRoots,
                       RootsCallback onNamRootsChanged, RootsCallback onIrRootsChanged, std::function<void()> onClose);
    ~LibraryPathsWindow() override;

    PathListEditor& getModelFolderEditor() { return modelFolderEditor; }
    PathListEditor& getIrFolderEditor() { return irFolderEditor; }
    juce::TextButton& getOkButton() { return okButton; }

    void userTriedToCloseWindow() override;
    void resized() override;

private:
    PathListEditor modelFolderEditor {"NAM Model Folders"};
    PathListEditor irFolderEditor {"IR Folders"};
    juce::TextButton okButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LibraryPathsWindow)
};
