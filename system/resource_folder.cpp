#include "system/resource_folder.h"

namespace ZelvoSystem {
namespace {

constexpr const char* productName = "Vantrel";

bool holds(const juce::File& folder, const juce::String& wanted)
{
    return folder.getChildFile(wanted).exists();
}

}  // namespace

juce::File findResourceFolder(const juce::File& binary, const juce::String& wanted)
{
    const auto binaryFolder = binary.getParentDirectory();
    auto productFolder = binaryFolder;
    while (!productFolder.isRoot() && !productFolder.getFileName().contains(productName))
        productFolder = productFolder.getParentDirectory();
    if (holds(productFolder, wanted))
        return productFolder;

    // bin/ and share/ are siblings when installed; a plug-in binary sits deeper in its bundle,
    // and the build tree keeps its programs one or two levels below build/share.
    for (auto folder = binaryFolder.getParentDirectory(); !folder.isRoot(); folder = folder.getParentDirectory()) {
        const auto shared = folder.getChildFile("share").getChildFile(productName);
        if (holds(shared, wanted))
            return shared;
    }
    return productFolder;
}

}  // namespace ZelvoSystem
