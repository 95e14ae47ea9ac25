// vantrel-resources: draws every image the program compiles in and writes the files into the
// given folder (the source tree's resources/ when run through the regenerate target).
#include <iostream>

#include "tools/resource_artwork.h"

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "usage: vantrel-resources <output folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    if (!folder.createDirectory()) {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    for (const auto& resource : VantrelArtwork::encodeAllResources()) {
        const auto file = folder.getChildFile(resource.fileName);
        if (!file.replaceWithData(resource.data.getData(), resource.data.getSize())) {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        std::cout << file.getFullPathName() << "\n";
    }
    return 0;
}
