#pragma once
// Points the user's home, configuration and runtime folders at a fresh temporary folder for the
// lifetime of a test, so processors and settings stores never touch the real ones, nor wait on
// the shared data lock of a running product.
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
        setenv("XDG_RUNTIME_DIR", root.getFullPathName().toRawUTF8(), 1);
    }
    ~IsolatedSettingsFolder() { root.deleteRecursively(); }

    juce::File settingsFile() const { return root.getChildFile(".config/Zelvo engineering/Vantrel/Vantrel.cfg"); }

    const juce::File root;
};

}  // namespace vantrel::test
