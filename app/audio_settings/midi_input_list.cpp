/*
 * Lists the available MIDI inputs as one toggle each and writes toggle changes straight to the
 * device manager. refresh rebuilds every toggle from the manager's current state, so call it after
 * devices or the audio type change. An optional note covers the no-inputs case and, on JACK, names
 * the program's own MIDI port. resized stacks the rows and then sizes the component to fit them.
 */
#include "app/audio_settings/midi_input_list.h"

#include "app/jack_midi_input.h"

namespace ZelvoUI {

MidiInputList::MidiInputList(juce::AudioDeviceManager& manager, int height)
    : deviceManager(manager),
      itemHeight(height)
{
    addChildComponent(note);
    refresh();
}

void MidiInputList::refresh()
{
    // Clearing destroys the old buttons, together with the click handlers that point at them.
    switches.clear();
    for (const auto& device : juce::MidiInput::getAvailableDevices()) {
        auto button = std::make_unique<juce::ToggleButton>(device.name);
        button->setToggleState(deviceManager.isMidiInputDeviceEnabled(device.identifier), juce::dontSendNotification);
        // The handler captures the device identifier by value and the button's own pointer. It
        // belongs to that button, so the pointer is valid whenever it runs.
        button->onClick = [this, identifier = device.identifier, toggle = button.get()] {
            deviceManager.setMidiInputDeviceEnabled(identifier, toggle->getToggleState());
        };
        addAndMakeVisible(*button);
        switches.push_back(std::move(button));
    }

    juce::String text = switches.empty() ? "No MIDI inputs found." : juce::String();
    if (deviceManager.getCurrentAudioDeviceType() == "JACK")
        text << (text.isEmpty() ? "" : " ") << "JACK: " << JackMidiInput::clientName << ":" << JackMidiInput::portName;
    note.setText(text, juce::dontSendNotification);
    note.setVisible(text.isNotEmpty());
    resized();
}

void MidiInputList::resized()
{
    int y = 0;
    for (auto& button : switches) {
        button->setBounds(0, y, getWidth(), itemHeight);
        y += itemHeight;
    }
    if (note.isVisible()) {
        note.setBounds(0, y, getWidth(), itemHeight);
        y += itemHeight;
    }
    // Three switches plus a note at itemHeight 24 make the component 96 px tall. The height check
    // stops the resize this triggers from resizing again.
    if (getHeight() != y)
        setSize(getWidth(), y);
}

}  // namespace ZelvoUI
