#pragma once
// The maker's editor frame: one content component holding the toolbar, the main panel and the
// corner resizer, scaled as a whole by one transform; the product look and feel, tooltips, the
// About window and the update check with the dialog or toolbar note that reports it.
// Subclasses supply the main panel and the toolbar; whoever creates the editor calls
// initialize() straight after construction.
// Message thread only. The update check runs on its own thread and reports back here.
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

#include "online/version_checking.h"
#include "processor/base_audio_processor.h"
#include "ui/controls/custom_resizer.h"
#include "ui/editor/base_main_component.h"
#include "ui/editor/base_tool_bar.h"
#include "ui/look/main_look_and_feel.h"
#include "ui/windows/about_window.h"
#include "ui/windows/scoped_message_box.h"

namespace ZelvoUI {

class BaseAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer {
public:
    explicit BaseAudioProcessorEditor(BaseAudioProcessor& processor);
    ~BaseAudioProcessorEditor() override;

    // Builds the interface; runs once, after construction.
    void initialize();

    // Applies an interface scale (not clamped) and, when store is set, records it in the
    // settings and in the toolbar's menu.
    void setScale(bool store, float scale);
    float getScale() const { return scale; }

    void showAboutWindow();
    // A manual check always runs and always reports; an automatic one runs at most once per
    // process and once every six hours across running instances, and reports only a new version.
    void checkForUpdates(bool automatic);
    void checkForUpdatesCallback(VersionChecking::VersionResult& result, bool automatic);

    void timerCallback() override;

protected:
    virtual std::unique_ptr<BaseMainComponent> createMainComponent() = 0;
    virtual std::unique_ptr<BaseToolBar> createToolBar() = 0;
    virtual void postInitialize() { }

    std::unique_ptr<BaseMainComponent> mainComponent;
    std::unique_ptr<BaseToolBar> toolBar;
    BaseAudioProcessor& processor;
    juce::Component contentComponent;

private:
    void showUpdateDialog(const VersionChecking::VersionResult& result);

    MainLookAndFeel mainLookAndFeel;
    VersionChecking versionChecking;
    std::unique_ptr<AboutWindow> aboutWindow;
    std::unique_ptr<CustomResizer> resizer;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    ScopedMessageBox messageBox;
    float scale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BaseAudioProcessorEditor)
};

}  // namespace ZelvoUI
