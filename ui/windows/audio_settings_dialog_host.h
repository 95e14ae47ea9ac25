#pragma once
// What the editor may ask of the standalone program around it: open the audio settings dialog.
// The program's plug-in holder implements it and registers itself for its lifetime; inside a
// plug-in host there is none. Message thread only.

namespace ZelvoUI {

class AudioSettingsDialogHost {
public:
    virtual ~AudioSettingsDialogHost() = default;

    virtual void showAudioSettingsDialog() = 0;

    // The running program's host; null in a plug-in host or before the program has one.
    static AudioSettingsDialogHost* getInstance() { return instance; }

protected:
    static void setInstance(AudioSettingsDialogHost* host) { instance = host; }

private:
    static inline AudioSettingsDialogHost* instance = nullptr;
};

}  // namespace ZelvoUI
