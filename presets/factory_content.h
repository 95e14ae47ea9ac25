#pragma once
// The sounds installed with the program: amp models in factory/models and cabinet impulse
// responses in factory/cabinets, inside the product's resource folder (share/Vantrel). The
// program finds it from its executable, a plug-in from its own binary. Read-only: nothing
// writes there, and the library folders window never lists it.
// Any thread; finding it reads the file system.
#include <juce_core/juce_core.h>

class FactoryContent {
public:
    // The factory folder installed for the binary at `binary`, a program or a plug-in.
    static FactoryContent forBinary(const juce::File& binary);
    // For the binary this code runs in.
    static FactoryContent forThisBinary();

    explicit FactoryContent(juce::File factoryFolder = {});

    // Whether the folder exists: a build without factory files has none.
    bool exists() const { return folder.isDirectory(); }
    const juce::File& getFolder() const { return folder; }
    juce::File getModelsFolder() const { return folder.getChildFile("models"); }
    juce::File getCabinetsFolder() const { return folder.getChildFile("cabinets"); }

    // What a first start plays: the driven amp through the larger cabinet.
    juce::File getFirstStartModel() const { return getModelsFolder().getChildFile("Vantrel Drive.nam"); }
    juce::File getFirstStartCabinet() const { return getCabinetsFolder().getChildFile("Vantrel 4x12.wav"); }

private:
    juce::File folder;
};
