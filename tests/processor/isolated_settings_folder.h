#pragma once
// Points the user's home and configuration folders at a fresh temporary folder for the
// lifetime of a test, so processors and settings stores never touch the real ones.
#include <cstdlib>

#include <juce_core/juce_core.h>

#include "tests/support/temporary_folder.h"

namespace vantrel::test {

class IsolatedSettingsFolder {
public:
    IsolatedSettingsFolder()
        : root(juce::String(makeTemporaryFolder("vantrel-settings")))
    {
        root.getChildFile(".config").createDirectory();
        setenv("HOME", root.getFullPathName().toRawUTF8(), 1);
        setenv("XDG_CONFIG_HOME", root.getChildFile(".config").getFullPathName().toRawUTF8(), 1);
    }
    ~IsolatedSettingsFolder() { root.deleteRecursively(); }

    juce::File settingsFile() const { return root.getChildFile(".config/Zelvo engineering/Vantrel/Vantrel.cfg"); }

    const juce::File root;
};

}  // namespace vantrel::test
