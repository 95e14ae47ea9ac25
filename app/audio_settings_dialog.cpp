/*
 * Builds a settings view from the framework's device selector and a mute-input toggle, then shows
 * it in an asynchronous dialog. The holder's dialogCustomiser, when set, may adjust both the
 * options and the content before the dialog takes ownership.
 */
#include "app/audio_settings_dialog.h"

#include "app/custom_standalone_plugin_holder.h"

namespace {

class AudioSettingsContent : public juce::Component {
public:
    explicit AudioSettingsContent(CustomStandalonePluginHolder& holder)
        : selector(holder.getDeviceManager(), 0, 2, 0, 2, false, false, true, false)
    {
        // The toggle and the holder share one value, so flipping either updates the other.
        muteInput.getToggleStateValue().referTo(holder.getMuteInputValue());
        addAndMakeVisible(selector);
        addAndMakeVisible(muteInput);
        setSize(500, 420);
    }

    void resized() override
    {
        auto area = getLocalBounds().reduced(8);
        muteInput.setBounds(area.removeFromTop(28));
        selector.setBounds(area);
    }

private:
    juce::AudioDeviceSelectorComponent selector;
    juce::ToggleButton muteInput{"Mute audio input"};
};

}  // namespace

void showAudioSettingsDialogFor(CustomStandalonePluginHolder& holder)
{
    auto content = std::make_unique<AudioSettingsContent>(holder);
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Audio/MIDI Settings";
    options.dialogBackgroundColour =
        juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;

    if (holder.dialogCustomiser)
        holder.dialogCustomiser(options, *content);

    // The dialog takes ownership only after the customiser has had the content.
    options.content.setOwned(content.release());
    options.launchAsync();
}
