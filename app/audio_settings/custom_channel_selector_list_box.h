#pragma once
// The list of a device's input or output channels in stereo pairs, with a tick box per row; a
// click in the tick area switches the pair on or off in the device setup. Message thread.
#include "app/audio_settings/custom_audio_device_settings_panel.h"

namespace ZelvoUI {

class CustomAudioDeviceSettingsPanel::CustomChannelSelectorListBox : public juce::ListBox, private juce::ListBoxModel {
public:
    enum class Direction { input, output };

    CustomChannelSelectorListBox(CustomAudioDeviceSettingsPanel& owner, Direction direction,
                                 const juce::String& noItemsText);

    // Reads the channel names of the current device again.
    void refresh();
    // Height for the rows the list should show, at most about 100 pixels of them.
    int getBestHeight(int maximumHeight);

    const juce::StringArray& getItemNames() const { return itemNames; }
    bool isItemActive(int row) const;
    void paint(juce::Graphics& g) override;

    // Two names as one pair item: "Out 1 + 2" from "Out 1" and "Out 2".
    static juce::String nameForChannelPair(const juce::String& first, const juce::String& second);

private:
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& event) override;
    void toggleItem(int row);
    int getTickAreaWidth() const { return getRowHeight(); }

    CustomAudioDeviceSettingsPanel& owner;
    const Direction direction;
    const juce::String noItemsText;
    juce::StringArray itemNames;
    int channelCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomChannelSelectorListBox)
};

}  // namespace ZelvoUI
