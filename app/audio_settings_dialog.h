#pragma once
// The audio settings dialog: device type, devices, channels, rate and buffer size through the
// framework's device selector, plus the input-muting switch. Message thread.
class CustomStandalonePluginHolder;

void showAudioSettingsDialogFor(CustomStandalonePluginHolder& holder);
