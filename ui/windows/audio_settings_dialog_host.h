#pragma once
// What the editor may ask of the standalone program around it: open the audio settings dialog,
// and adjust that dialog's launch options just before it opens. The program's plug-in holder
// implements it and registers itself for its lifetime; inside a plug-in host there is none.
// Message thread only.
#include <functional>

#include "ui/windows/popup_window.h"

namespace ZelvoUI {

class AudioSettingsDialogHost {
public:
    // Receives the dialog's launch options and its content before the window is built.
    using DialogCustomiser = std::function<void(PopupWindow::LaunchOptions& options, juce::Component& content)>;

    virtual ~AudioSettingsDialogHost() = default;

    virtual void showAudioSettingsDialog() = 0;
    // Replaces the previous customiser; an empty one leaves the options as the host made them.
    virtual void setDialogCustomiser(DialogCustomiser customiser) = 0;

    // The running program's host; null in a plug-in host or before the program has one.
    static AudioSettingsDialogHost* getInstance() { return instance; }

protected:
    static void setInstance(AudioSettingsDialogHost* host) { instance = host; }

private:
    static inline AudioSettingsDialogHost* instance = nullptr;
};

}  // namespace ZelvoUI
