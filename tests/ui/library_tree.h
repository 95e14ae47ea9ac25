#pragma once
// A library folder tree made for one test under the temporary folder and removed afterwards.
#include <initializer_list>

#include <juce_core/juce_core.h>

#include "tests/support/temporary_folder.h"

namespace vantrel::test {

class LibraryTree {
public:
    // Creates each relative path as a small file, with its folders.
    explicit LibraryTree(std::initializer_list<const char*> relativePaths = {})
    {
        for (const char* path : relativePaths)
            add(path);
    }
    ~LibraryTree() { root.deleteRecursively(false); }
    LibraryTree(const LibraryTree&) = delete;
    LibraryTree& operator=(const LibraryTree&) = delete;

    juce::File add(const juce::String& relativePath)
    {
        const juce::File file = root.getChildFile(relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText(relativePath);
        return file;
    }

    juce::File operator/(const juce::String& relativePath) const { return root.getChildFile(relativePath); }

    const juce::File root {juce::String(makeTemporaryFolder("vantrel-library"))};
};

}  // namespace vantrel::test
