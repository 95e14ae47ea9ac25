/*
 * Edits the interface's 0 dBFS input level in dBu and keeps it in the given settings store. Return
 * and focus loss commit the text, and Escape restores the stored value. After each commit the
 * editor always redisplays what is stored. Valid text therefore shows in its stored form, and text
 * that cannot be parsed disappears.
 */
#include "app/audio_settings/interface_level_field.h"

#include "app/audio_settings/custom_audio_device_settings_panel.h"
#include "processor/model_settings.h"

namespace ZelvoUI {

namespace {

// The editor's share of the settings column; the unit fills the rest.
constexpr float editorShareOfColumn = 0.3f;

}  // namespace

InterfaceLevelField::InterfaceLevelField(juce::PropertySet& settingsStore)
    : settings(settingsStore)
{
    // At most 8 characters, limited to digits, a decimal point and signs. Parsing still decides
    // what counts as a level.
    editor.setInputRestrictions(8, "0123456789.-+");
    editor.setTextToShowWhenEmpty("not set",
                                  editor.findColour(juce::TextEditor::textColourId).withMultipliedAlpha(0.5f));
    editor.setTooltip("The level in dBu that reads 0 dBFS on your interface's instrument input, from its "
                      "specifications");
    editor.onReturnKey = [this] { commit(); };
    editor.onFocusLost = [this] { commit(); };
    editor.onEscapeKey = [this] { showStoredLevel(); };
    addAndMakeVisible(editor);
    addAndMakeVisible(unit);
    // The label sits to the left of the editor, outside the editor's own bounds.
    label.attachToComponent(&editor, true);
    showStoredLevel();
}

void InterfaceLevelField::resized()
{
    const int columnStart = proportionOfWidth(settingsColumnStart);
    const int columnWidth = proportionOfWidth(settingsColumnWidth);
    // A 300 px column gives a 90 px editor and leaves 210 px for the unit label.
    const int editorWidth = juce::roundToInt(columnWidth * editorShareOfColumn);
    editor.setBounds(columnStart, 0, editorWidth, getHeight());
    unit.setBounds(columnStart + editorWidth, 0, columnWidth - editorWidth, getHeight());
}

void InterfaceLevelField::commit()
{
    // An empty or blank field clears the stored level. Text that parseLevel rejects leaves the
    // store as it was.
    if (editor.getText().trim().isEmpty())
        ModelSettings::storeInterfaceLevel(settings, std::nullopt);
    else if (const auto level = ModelSettings::parseLevel(editor.getText()))
        ModelSettings::storeInterfaceLevel(settings, level);
    showStoredLevel();
}

void InterfaceLevelField::showStoredLevel()
{
    const auto level = ModelSettings::readInterfaceLevel(settings);
    // With no stored level, the editor is emptied and shows its "not set" hint.
    editor.setText(level ? juce::String(*level) : juce::String(), juce::dontSendNotification);
}

}  // namespace ZelvoUI
