#pragma once
// The strip across the top of the editor: preset controls (previous, next, the preset name
// with its menu, save, save as, delete), the A/B state controls, and at the right end the CPU
// meter and the main menu. Drives the processor's presets library directly, through its preset
// commands where a question may come first, and reports the interface actions (scale, bubbles,
// update check, About, audio settings) through callbacks.
// Message thread only. Building menus allocates; refreshCpuMeter() does not.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "processor/base_audio_processor.h"
#include "ui/controls/cpu_meter_bar.h"
#include "ui/controls/preset_button.h"
#include "ui/controls/tool_bar_button.h"
#include "ui/editor/preset_commands.h"

namespace ZelvoUI {

class BaseToolBar : public juce::Component {
public:
    using CpuMeterBar = ZelvoUI::CpuMeterBar;

    explicit BaseToolBar(BaseAudioProcessor& processor);
    ~BaseToolBar() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    // Polled by the editor's timer: repaints the meter when the load moved.
    void refreshCpuMeter();

    std::function<void(float)> onScaleChanged;
    std::function<void()> onAbout;
    std::function<void()> onCheckForUpdates;
    std::function<void(bool)> onShowBubblesChanged;
    // A preset question or failure: the editor shows it in its message box and reports the
    // chosen button (see PresetCommands).
    PresetCommands::ShowMessage onPresetMessage;
    void setOnAudioSettings(std::function<void()> callback) { onAudioSettings = std::move(callback); }

    // Read when the main menu opens.
    void setUpdateCheckInProgress(bool inProgress) { updateCheckInProgress = inProgress; }
    void setCurrentScale(float scale) { currentScale = scale; }
    void setShowBubbles(bool show) { showBubbles = show; }

    // A clickable note at the right end, left of the menu button; stays until hidden.
    void showNotification(const juce::String& text, std::function<void()> onClick);
    void hideNotification();

    // How presets are left, asking first when the user wants that; a preset chosen by MIDI too.
    PresetCommands& getPresetCommands() { return presetCommands; }
    // Shows the library's current A/B state, which MIDI may switch; polled by the editor.
    void refreshStateButtons();

    // The menus as they would open now; their items carry their actions.
    juce::PopupMenu createPresetMenu();
    juce::PopupMenu createMainMenu();

protected:
    // The product's own items at the top of the main menu, such as opening files.
    virtual void addProductItems(juce::PopupMenu&) { }

private:
    // What the name field is open for.
    enum class Naming { newPreset, rename };

    void refreshPresetName();
    void onPresetClicked();
    void onMenuClicked();
    void startNaming(Naming purpose);
    void finishNaming();
    void cancelNaming();
    void save();
    void showState(int slot);
    // Loads another preset once the current one may be left.
    void moveTo(std::function<void()> load);

    int cpuMeterWidth = 32;
    int cpuMeterHeight = 12;
    int cpuMeterGap = 8;

    BaseAudioProcessor& processor;
    PresetsLibrary* presetsLibrary;

    ToolBarButton menuButton;
    CpuMeterBar cpuMeter;
    PresetButton presetButton {"Current preset"};
    ToolBarButton prevPresetButton;
    ToolBarButton nextPresetButton;
    ToolBarButton saveButton;
    ToolBarButton saveAsButton;
    ToolBarButton deleteButton;
    ToolBarButton stateAButton;
    ToolBarButton stateBButton;
    ToolBarButton copyButton;
    juce::TextEditor nameEditor;
    juce::TextButton notificationButton;
    PresetCommands presetCommands {processor, *this};
    Naming naming = Naming::newPreset;

    bool updateCheckInProgress = false;
    float currentScale = 1.0f;
    bool showBubbles = false;
    std::function<void()> onAudioSettings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BaseToolBar)
};

}  // namespace ZelvoUI
