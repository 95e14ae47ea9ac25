/*
 * Builds the process-wide stores in member order. First comes the shared-data lock on a default
 * file in the product's settings folder. Then comes the settings file, which is handed that lock.
 * Last, service-address overrides are applied from two settings values.
 */
#include "processor/process_wide_stores.h"

#include "online/service_addresses.h"

namespace {

juce::File productSettingsFolder()
{
    // Called once for the lock and once for the settings file; createDirectory makes sure the
    // folder exists before either file is opened in it.
    auto folder = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                      .getChildFile("Zelvo engineering")
                      .getChildFile("Vantrel");
    folder.createDirectory();
    return folder;
}

std::unique_ptr<ZelvoSystem::SettingsFile> openSettingsFile(ZelvoSystem::SharedDataLock& lock)
{
    ZelvoSystem::SettingsFile::Options options;
    options.applicationName = "Vantrel";
    options.filenameSuffix = ".cfg";
    options.folderName = productSettingsFolder().getFullPathName();
    options.millisecondsBeforeSaving = 2000;
    options.processLock = &lock;
    return std::make_unique<ZelvoSystem::SettingsFile>(options);
}

}  // namespace

// sharedDataLock is declared before settingsFile, so it is already built when openSettingsFile
// takes its address.
ProcessWideStores::ProcessWideStores()
    : sharedDataLock(ZelvoSystem::SharedDataLock::defaultFile(productSettingsFolder())),
      settingsFile(openSettingsFile(sharedDataLock))
{
    // The probe sites are one address per line.
    ServiceAddresses::setOverrides(settingsFile->getValue("ServiceURL"),
                                   juce::StringArray::fromLines(settingsFile->getValue("InternetProbeURLs")));
}
