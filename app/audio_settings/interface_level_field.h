#pragma once
// The audio settings row where the player enters their interface's input level for 0 dBFS,
// in dBu, so that models that declare their capture level are driven as they were captured
// (when "Calibrate input level" is on). Empty means not entered. The level is kept in the
// settings file, which every processor of the process follows.
// Message thread only.
#include <juce_gui_basics/juce_gui_basics.h>

namespace ZelvoUI {

class InterfaceLevelField : public juce::Component {
public:
    // The settings store must outlive the field.
    explicit InterfaceLevelField(juce::PropertySet& settings);

    void resized() override;

    juce::TextEditor& getEditor() { return editor; }

private:
    // Stores a number or an empty text; anything else goes back to the stored level.
    void commit();
    void showStoredLevel();

    juce::PropertySet& settings;
    juce::TextEditor editor;
    juce::Label label {{}, "Interface input level:"};
    juce::Label unit {{}, "dBu at 0 dBFS"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InterfaceLevelField)
};

}  // namespace ZelvoUI
