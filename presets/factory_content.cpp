#include "presets/factory_content.h"

#include "system/resource_folder.h"

namespace {

constexpr const char* factoryFolderName = "factory";

}  // namespace

FactoryContent FactoryContent::forBinary(const juce::File& binary)
{
    return FactoryContent(ZelvoSystem::findResourceFolder(binary, factoryFolderName).getChildFile(factoryFolderName));
}

FactoryContent FactoryContent::forThisBinary()
{
    // The application file is the plug-in's own binary inside a host, the program otherwise.
    return forBinary(juce::File::getSpecialLocation(juce::File::currentApplicationFile));
}

FactoryContent::FactoryContent(juce::File factoryFolder)
    : folder(std::move(factoryFolder))
{ }
