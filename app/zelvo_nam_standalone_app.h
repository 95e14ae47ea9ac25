#pragma once
// The application object: builds the main window around a plug-in holder, or only a holder
// when there is no display, and shuts both down in order. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/custom_standalone_filter_window.h"

class ZelvoNAMStandaloneApp : public juce::JUCEApplication {
public:
    const juce::String getApplicationName() override { return "Vantrel"; }
    const juce::String getApplicationVersion() override { return JUCE_APPLICATION_VERSION_STRING; }
    // Instances may run side by side: the files they share are kept under an inter-process lock.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    std::unique_ptr<CustomStandaloneFilterWindow> createWindow();
    static std::unique_ptr<CustomStandalonePluginHolder> createPluginHolder();

    std::unique_ptr<CustomStandaloneFilterWindow> mainWindow;
    std::unique_ptr<CustomStandalonePluginHolder> headlessHolder;
};
