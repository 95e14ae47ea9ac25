#pragma once
// A preset made on another machine names model and cabinet files by their paths there. Each
// path that does not exist here is looked for by file name in the library folders of its kind.
// Message thread (the user's import); walks folders, so it may take a moment on large libraries.
#include <juce_core/juce_core.h>

#include <map>

struct AssetRelocation {
    juce::StringArray extraData;  // the preset's extra data with every found file's path in place
    juce::StringArray relocated;  // paths replaced by a file of the same name found here
    juce::StringArray missing;  // paths found neither where they were nor in the library folders
};

// foldersByKey: the library folders to search for each extra-data key ("modelFile", "irFile").
// Empty paths and keys without folders are left as they are; an absent file under such a key is
// reported missing.
AssetRelocation relocateMissingAssets(const juce::StringArray& extraData,
                                      const std::map<juce::String, juce::Array<juce::File>>& foldersByKey);
