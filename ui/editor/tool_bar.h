#pragma once
// The product's toolbar: the shared toolbar with the items that open a model or cabinet file
// from anywhere at the top of its main menu, then the MIDI bindings of the fixed actions.
// Message thread only.
#include <functional>

#include "ui/editor/base_tool_bar.h"
#include "ui/editor/midi_learn_menu.h"

class ToolBar : public ZelvoUI::BaseToolBar {
public:
    using ZelvoUI::BaseToolBar::BaseToolBar;

    std::function<void()> onOpenModelFile;
    std::function<void()> onOpenCabinetFile;
    // Set by the editor; without it the menu has no MIDI section.
    MidiControl* midiControl = nullptr;

protected:
    void addProductItems(juce::PopupMenu& menu) override
    {
        // Each item keeps the callback stored when the menu was built.
        for (const auto& [text, callback] :
             {std::pair {"Open model file...", onOpenModelFile}, std::pair {"Open cabinet file...", onOpenCabinetFile}})
            menu.addItem(text, [callback = callback] {
                if (callback)
                    callback();
            });
        menu.addSeparator();
        if (midiControl != nullptr) {
            ZelvoUI::MidiLearnMenu::addActions(menu, *midiControl);
            menu.addSeparator();
        }
    }
};
