#pragma once
// The audio settings row that chooses which single input feeds the amplifier: the first active
// input (as the device hands them over), or one of the current device's inputs by name.
// Choosing an input that is off turns it on in the device's setup.
// Message thread only.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ZelvoUI {

class AmpInputSelector : public juce::Component, private juce::ChangeListener, private juce::Value::Listener {
public:
    // choice: a device input counted from 1, or 0 for the first active one (the holder's value).
    AmpInputSelector(juce::AudioDeviceManager& deviceManager, const juce::Value& choice);
    ~AmpInputSelector() override;

    juce::ComboBox& getComboBox() noexcept { return comboBox; }

    // The label left of the settings column, the list in it.
    void resized() override;

private:
    void changeListenerCallback(juce::ChangeBroadcaster*) override { refresh(); }
    void valueChanged(juce::Value&) override { refresh(); }
    void refresh();
    void choose(int inputNumber);

    juce::AudioDeviceManager& deviceManager;
    juce::Value choice;
    juce::Label label {"Amp input:", "Amp input:"};
    juce::ComboBox comboBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AmpInputSelector)
};

}  // namespace ZelvoUI
