#pragma once
// The amplifier face: six knobs (input, gate threshold, bass, middle, treble, output), three
// switches (gate, tone, cabinet), the model and impulse-response selectors with their icons,
// and the button that opens the library folders window. Laid out at 1200 × 500; the editor
// shows it at two thirds of that.
// Message thread only. Knobs and switches follow their parameters both ways through the
// framework's attachments; a chosen file goes to the processor, which loads it off the audio
// thread.
#include <functional>

#include "processor/zelvo_nam_audio_processor.h"
#include "ui/controls/asset_selector.h"
#include "ui/controls/custom_icon_button.h"
#include "ui/controls/custom_static_icon.h"
#include "ui/controls/rotary_knob_slider.h"
#include "ui/controls/toggle_switch_button_container.h"
#include "ui/editor/base_main_component.h"

class MainComponent : public ZelvoUI::BaseMainComponent {
public:
    explicit MainComponent(ZelvoNAMAudioProcessor& processor);
    ~MainComponent() override;

    void setShowBubbles(bool show) override;
    void setLibraryRoots(const juce::Array<juce::File>& namRoots, const juce::Array<juce::File>& irRoots);
    AssetSelector& modelSelector() { return modelAssetSelector; }
    AssetSelector& irSelector() { return irAssetSelector; }

    // The library folders button's action.
    std::function<void()> onShowLibraryFolders;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    ZelvoNAMAudioProcessor& processor;

    juce::ImageComponent background;
    ZelvoUI::RotaryKnobSlider inputKnob;
    ZelvoUI::RotaryKnobSlider outputKnob;
    ZelvoUI::RotaryKnobSlider thresholdKnob;
    ZelvoUI::RotaryKnobSlider bassKnob;
    ZelvoUI::RotaryKnobSlider middleKnob;
    ZelvoUI::RotaryKnobSlider trebleKnob;
    ZelvoUI::ToggleSwitchButtonContainer noiseGateSwitch;
    ZelvoUI::ToggleSwitchButtonContainer toneSwitch;
    ZelvoUI::ToggleSwitchButtonContainer irSwitch;
    CustomStaticIcon ampIcon;
    CustomStaticIcon cabinetIcon;
    AssetSelector modelAssetSelector;
    AssetSelector irAssetSelector;
    CustomIconButton libraryFoldersButton;

    SliderAttachment inputAttachment;
    SliderAttachment outputAttachment;
    SliderAttachment thresholdAttachment;
    SliderAttachment bassAttachment;
    SliderAttachment middleAttachment;
    SliderAttachment trebleAttachment;
    ButtonAttachment noiseGateAttachment;
    ButtonAttachment toneAttachment;
    ButtonAttachment irAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainComponent)
};
