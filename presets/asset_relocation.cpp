/*
 * Walks the key and path pairs of a preset's extra data. It leaves alone paths that are empty or
 * name an existing absolute file. For every other path it searches that key's folders recursively
 * for a file of the same name, and records the path as relocated or missing.
 */
#include "presets/asset_relocation.h"

namespace {

juce::File findByName(const juce::String& fileName, const juce::Array<juce::File>& folders)
{
    for (const auto& folder : folders)
        for (const auto& entry : juce::RangedDirectoryIterator(folder, true, fileName, juce::File::findFiles))
            // The pattern treats "*" and "?" in the name as wildcards.
            if (entry.getFile().getFileName() == fileName)
                return entry.getFile();
    return {};
}

}  // namespace

AssetRelocation relocateMissingAssets(const juce::StringArray& extraData,
                                      const std::map<juce::String, juce::Array<juce::File>>& foldersByKey)
{
    AssetRelocation result;
    result.extraData = extraData;

    // Pairs are key then path; an odd trailing entry is skipped, so five entries give pairs at 0
    // and 2.
    for (int i = 0; i + 1 < extraData.size(); i += 2) {
        const auto& path = extraData[i + 1];
        // A relative path always goes through the search, even when a file exists at it relative
        // to the working folder.
        if (path.isEmpty() || (juce::File::isAbsolutePath(path) && juce::File(path).existsAsFile()))
            continue;

        const auto folders = foldersByKey.find(extraData[i]);
        // Written on another system, the path may use either separator.
        const auto fileName = path.fromLastOccurrenceOf("/", false, false).fromLastOccurrenceOf("\\", false, false);
        const auto found = folders != foldersByKey.end() ? findByName(fileName, folders->second) : juce::File();

        if (found == juce::File()) {
            result.missing.add(path);
        } else {
            result.extraData.set(i + 1, found.getFullPathName());
            result.relocated.add(path);
        }
    }
    return result;
}
