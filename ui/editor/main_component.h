#pragma once
// The amplifier face: six knobs (input, gate threshold, bass, middle, treble, output), three
// switches (gate, tone, cabinet), the bypass switch, the model and impulse-response selectors with their icons and
// the line under each that says why a file did not load, and the button that opens the library
// folders window. Laid out at 1200 × 500; the editor shows it at two thirds of that.
// Message thread only. Knobs and switches follow their parameters both ways through the
// framework's attachments; a chosen, dropped or opened file goes to the processor, which loads
// it off the audio thread. A right-click on a knob or switch opens its MIDI Learn menu; the
// control waiting for a MIDI controller is outlined until one arrives or Escape cancels.
#include <functional>

#include "processor/zelvo_nam_audio_processor.h"
#include "ui/controls/asset_selector.h"
#include "ui/controls/custom_icon_button.h"
#include "ui/controls/custom_static_icon.h"
#include "ui/controls/level_meter.h"
#include "ui/controls/load_message.h"
#include "ui/controls/rotary_knob_slider.h"
#include "ui/controls/toggle_switch_button_container.h"
#include "ui/editor/base_main_component.h"
#include "ui/editor/model_metadata.h"

class MainComponent : public ZelvoUI::BaseMainComponent {
public:
    explicit MainComponent(ZelvoNAMAudioProcessor& processor);
    ~MainComponent() override;

    // The amp model, or the cabinet impulse response.
    enum class AssetKind { model, cabinet };

    void setShowBubbles(bool show) override;
    void setLibraryRoots(const juce::Array<juce::File>& namRoots, const juce::Array<juce::File>& irRoots);
    AssetSelector& modelSelector() { return modelAssetSelector; }
    AssetSelector& irSelector() { return irAssetSelector; }
    const LoadMessage& loadMessage(AssetKind kind) const { return kind == AssetKind::model ? modelMessage : irMessage; }
    const juce::Component& libraryFoldersButtonComponent() const { return libraryFoldersButton; }

    // Loads a file from anywhere, as a choice in the selector would: a model from a .nam or
    // .wav file, a cabinet from a .wav file. A file of another kind loads nothing and the line
    // under the selector says why.
    void loadFile(AssetKind kind, const juce::File& file);
    // Where a file dropped at a point of the panel goes: the cabinet row (from halfway between
    // the two selectors down), or the amplifier above it.
    AssetKind kindAt(juce::Point<int> position) const;
    // Says something about the files of one kind under its selector, such as why a drop was
    // refused; empty clears the line.
    void showMessage(AssetKind kind, const juce::String& text);
    // Polled by the editor's timer: a load that failed shows its error under the selector,
    // which goes back to what plays; a new model's description becomes the selector's tooltip.
    void refreshLoadResults();
    // Polled by the editor's timer: the input and output meters take the processor's readings.
    void refreshMeters();
    const ZelvoUI::LevelMeter& inputLevelMeter() const { return inputMeter; }
    const ZelvoUI::LevelMeter& outputLevelMeter() const { return outputMeter; }

    // The library folders button's action.
    std::function<void()> onShowLibraryFolders;

    // Polled by the editor's timer: outlines the control waiting for a MIDI controller.
    void refreshMidiLearning();
    // Puts up a control's MIDI Learn menu; tests replace it to choose an item.
    std::function<void(juce::PopupMenu, juce::Component&)> showMidiMenu = [](juce::PopupMenu menu,
                                                                             juce::Component& control) {
        menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&control));
    };

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;
    // A click on the control that waits for a controller cancels the learning.
    void mouseDown(const juce::MouseEvent& event) override;

private:
    // What the panel last showed of one slot's loading, so only a change is shown.
    struct LoadResult {
        juce::String failedPath;
        juce::String error;
    };

    void request(AssetKind kind, const juce::File& file);
    void setUpMidiLearning();
    // The knob or switch a MIDI target moves, or null.
    juce::Component* controlFor(int target);
    void refreshLoadResult(AssetKind kind, const LoadResult& now);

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
    ZelvoUI::ToggleSwitchButtonContainer bypassSwitch;
    juce::Label bypassCaption {{}, "BYPASS"};
    CustomStaticIcon ampIcon;
    CustomStaticIcon cabinetIcon;
    AssetSelector modelAssetSelector;
    AssetSelector irAssetSelector;
    CustomIconButton libraryFoldersButton;
    LoadMessage modelMessage;
    LoadMessage irMessage;
    ZelvoUI::LevelMeter inputMeter {"IN"};
    ZelvoUI::LevelMeter outputMeter {"OUT"};
    LoadResult shownModelResult;
    LoadResult shownIRResult;
    juce::String describedModelPath;
    ModelMetadataReader metadataReader;

    SliderAttachment inputAttachment;
    SliderAttachment outputAttachment;
    SliderAttachment thresholdAttachment;
    SliderAttachment bassAttachment;
    SliderAttachment middleAttachment;
    SliderAttachment trebleAttachment;
    ButtonAttachment noiseGateAttachment;
    ButtonAttachment toneAttachment;
    ButtonAttachment irAttachment;
    juce::ButtonParameterAttachment bypassAttachment;
    int shownLearningTarget = MidiBindings::none;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainComponent)
};
