/*
 * Shows a device's input or output channels as pair rows and lets a click in a row's tick area
 * switch that pair in the device manager's setup. Row r stands for channels 2r and 2r+1. refresh
 * rebuilds itemNames and channelCount from the current device's channel names. Painting and
 * toggling read the manager's live setup on every call, so on/off state is never cached here.
 * toggleItem edits a copy of that setup and hands it to the owner's applySetup.
 */
#include "app/audio_settings/custom_channel_selector_list_box.h"

#include "ui/look/theme.h"

namespace ZelvoUI {
namespace {

constexpr int longestRowHeight = 22;
constexpr float tickBoxShare = 0.75f;
constexpr int textGap = 5;
constexpr float fontShare = 0.6f;
constexpr float inactiveTextAlpha = 0.6f;
constexpr float cornerRadius = 4.0f;

}  // namespace

CustomAudioDeviceSettingsPanel::CustomChannelSelectorListBox::CustomChannelSelectorListBox(
    CustomAudioDeviceSettingsPanel& ownerPanel, Direction listDirection, const juce::String& emptyText)
    : juce::ListBox({}, nullptr),
      owner(ownerPanel),
      direction(listDirection),
      noItemsText(emptyText)
{
    // Rows are at most 22 px tall. An owner itemHeight of 30 gives 22, and 18 gives 18.
    setRowHeight(std::min(longestRowHeight, owner.setup.itemHeight));
    setOutlineThickness(1);
    refresh();
    setModel(this);
}

void CustomAudioDeviceSettingsPanel::CustomChannelSelectorListBox::refresh()
{
    itemNames.clear();
    channelCount = 0;
    // With no current device, the list stays empty and channelCount stays 0, so paint shows
    // noItemsText.
    if (auto* device = owner.setup.manager->getCurrentAudioDevice()) {
        const auto channels =
            direction == Direction::input ? device->getInputChannelNames() : device->getOutputChannelNames();
        channelCount = channels.size();
        // Channels are taken two at a time. Five names give rows for 1+2, 3+4 and a lone 5.
        // channelCount keeps the raw 5 so that toggleItem knows the last row has only one channel.
        for (int i = 0; i < channels.size(); i += 2)
            itemNames.add(i + 1 < channels.size() ? nameForChannelPair(channels[i], channels[i + 1])
                                                  : channels[i].trim());
    }
    updateContent();
    repaint();
}

int CustomAudioDeviceSettingsPanel::CustomChannelSelectorListBox::getBestHeight(int maximumHeight)
{
    const int rowHeight = getRowHeight();
    // The list is at least two rows tall, even for zero or one item. Otherwise it shows the item
    // count, capped by the rows that fit in maximumHeight. With rowHeight 22, maximumHeight 100
    // and 6 items: 100 / 22 = 4 rows, so 88 + 2 = 90 px with the 1 px outline.
    const int visibleRows =
        itemNames.size() < 2 ? 2 : std::min(itemNames.size(), std::max(2, maximumHeight / rowHeight));
    return rowHeight * visibleRows + 2 * getOutlineThickness();
}

bool CustomAudioDeviceSettingsPanel::CustomChannelSelectorListBox::isItemActive(int row) const
{
    const auto setup = owner.setup.manager->getAudioDeviceSetup();
    const auto& channels = direction == Direction::input ? setup.inputChannels : setup.outputChannels;
    // A pair reads as active when either of its two channels is on.
    return channels[2 * row] || channels[2 * row + 1];
}

juce::String
CustomAudioDeviceSettingsPanel::CustomChannelSelectorListBox::nameForChannelPair(const juce::String& first,
                                                                                 const juce::String& second)
{
    // Words the second name shares with the start of the first are said once.
    auto firstWords = juce::StringArray::fromTokens(first.trim(), false);
    auto secondWords = juce::StringArray::fromTokens(second.trim(), false);
    // Leading words are dropped only while both names keep more than one word, so each side keeps
    // at least one. "Out 1" and "Out 2" lose "Out" from the second, giving "Out 1 + 2". "Left" and
    // "Right" give "Left + Right".
    while (secondWords.size() > 1 && firstWords.size() > 1 && secondWords[0].equalsIgnoreCase(firstWords[0])) {
        secondWords.remove(0);
        firstWords.remove(0);
    }
    return first.trim() + " + " + secondWords.joinIntoString(" ");
}

int CustomAudioDeviceSettingsPanel::CustomChannelSelectorListBox::getNumRows()
{
    return itemNames.size();
}

void CustomAudioDeviceSettingsPanel::CustomChannelSelectorListBox::paint(juce::Graphics& g)
{
    g.setColour(Theme::get().listBackgroundColour);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), cornerRadius);

    // The empty text is drawn in grey in the upper half of the list, at half the row height.
    if (itemNames.isEmpty()) {
        g.setColour(juce::Colours::grey);
        g.setFont(0.5f * (float) getRowHeight());
        g.drawText(noItemsText, 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, true);
    }
}

void CustomAudioDeviceSettingsPanel::CustomChannelSelectorListBox::paintListBoxItem(int row, juce::Graphics& g,
                                                                                    int width, int height, bool)
{
    // Ignores rows outside itemNames, which can happen if the list is painted between a channel
    // change and refresh.
    if (!juce::isPositiveAndBelow(row, itemNames.size()))
        return;

    g.fillAll(Theme::get().listBackgroundColour);
    const bool active = isItemActive(row);
    // The tick box is 75 % of the row height, right-aligned in a tick area as wide as the row is
    // tall, and centred vertically. At height 22 it is 16.5 px, placed at x 5.5 and y 2.75.
    const float tickSize = tickBoxShare * (float) height;
    const int tickAreaWidth = getTickAreaWidth();
    getLookAndFeel().drawTickBox(g, *this, (float) tickAreaWidth - tickSize, ((float) height - tickSize) * 0.5f,
                                 tickSize, tickSize, active, true, true, false);

    // Rows whose pair is off draw their text at 60 % alpha.
    g.setColour(findColour(juce::ListBox::textColourId, true).withMultipliedAlpha(active ? 1.0f : inactiveTextAlpha));
    g.setFont(fontShare * (float) height);
    g.drawText(itemNames[row], tickAreaWidth + textGap, 0, width - tickAreaWidth - textGap, height,
               juce::Justification::centredLeft, true);
}

void CustomAudioDeviceSettingsPanel::CustomChannelSelectorListBox::listBoxItemClicked(int row,
                                                                                      const juce::MouseEvent& event)
{
    // Any click selects the row. Only a click left of the tick area's width also switches the
    // pair.
    selectRow(row);
    if (event.x < getTickAreaWidth())
        toggleItem(row);
}

void CustomAudioDeviceSettingsPanel::CustomChannelSelectorListBox::toggleItem(int row)
{
    if (!juce::isPositiveAndBelow(row, itemNames.size()))
        return;

    // Starting from a copy of the current setup leaves every other device setting unchanged.
    auto newSetup = owner.setup.manager->getAudioDeviceSetup();
    auto& channels = direction == Direction::input ? newSetup.inputChannels : newSetup.outputChannels;
    // The new state is the inverse of the pair's combined state. A half-on pair therefore goes
    // fully off, and both channels end up equal.
    const bool switchOn = !isItemActive(row);
    channels.setBit(2 * row, switchOn);
    if (2 * row + 1 < channelCount)  // an odd last channel stands alone
        channels.setBit(2 * row + 1, switchOn);
    (direction == Direction::input ? newSetup.useDefaultInputChannels : newSetup.useDefaultOutputChannels) = false;
    owner.applySetup(newSetup);
}

}  // namespace ZelvoUI
