#pragma once
// The product's toolbar: the shared toolbar with the items that open a model or cabinet file
// from anywhere and the model options at the top of its main menu, then the MIDI bindings of
// the fixed actions, and the tuner's button after the A/B controls.
// Message thread only.
#include <functional>

#include "ui/controls/tuner_button.h"
#include "ui/editor/base_tool_bar.h"
#include "ui/editor/model_menu.h"
#include "ui/editor/midi_learn_menu.h"
#include "ui/look/theme.h"

class ToolBar : public ZelvoUI::BaseToolBar {
public:
    explicit ToolBar(BaseAudioProcessor& processor)
        : ZelvoUI::BaseToolBar(processor)
    {
        tunerButton.setComponentID("tuner");
        tunerButton.onClick = [this] {
            if (onTuner)
                onTuner();
        };
        addAndMakeVisible(tunerButton);
    }

    std::function<void()> onOpenModelFile;
    std::function<void()> onOpenCabinetFile;
    // The processor's model options, shown as the menu's "Model" section when set.
    ModelSettings* modelSettings = nullptr;
    // Set by the editor; without it the menu has no MIDI section.
    MidiControl* midiControl = nullptr;
    // The tuner button's action; setTunerOpen() lights the button while the tuner shows.
    std::function<void()> onTuner;
    void setTunerOpen(bool open) { tunerButton.setActive(open); }

    void resized() override
    {
        ZelvoUI::BaseToolBar::resized();
        constexpr int groupGap = 8;
        const auto& theme = ZelvoUI::Theme::get();
        if (const auto* stateB = findChildWithID("stateB"))
            tunerButton.setBounds(stateB->getRight() + groupGap, theme.toolbarButtonTop, theme.toolbarButtonWidth,
                                  theme.toolbarButtonHeight);
    }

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
        if (modelSettings != nullptr) {
            addModelSection(menu, *modelSettings);
            menu.addSeparator();
        }
        if (midiControl != nullptr) {
            ZelvoUI::MidiLearnMenu::addActions(menu, *midiControl);
            menu.addSeparator();
        }
    }

private:
    ZelvoUI::TunerButton tunerButton;
};
