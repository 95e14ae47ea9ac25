#pragma once
// Finds the model or impulse-response files under a library root and groups them into the
// folder tree the asset selector shows. Any thread; both operations allocate, and scan reads
// the file system.
#include <functional>
#include <vector>

#include <juce_core/juce_core.h>

// One file of a library.
struct AssetEntry {
    juce::File file;
    juce::String name;  // the file name without extension
};

// One folder of a library, with the assets directly in it and its subfolders.
struct AssetFolder {
    juce::String name;  // last path component
    juce::String path;  // full path
    std::vector<AssetEntry> assets;
    std::vector<AssetFolder> subfolders;
};

// One library root and its top-level folders. The factory root is read-only content offered
// beside the user's library: its own files form a folder named after the root.
struct AssetLibraryRoot {
    juce::String name;
    juce::File root;
    std::vector<AssetFolder> folders;
    bool isFactory = false;
};

class AssetScanner {
public:
    // Every file below root whose name matches pattern (ignoring case), following symbolic
    // links but entering no folder twice, without case-only duplicates of a path, sorted by
    // parent folder and then by name, ignoring case. Nothing when root is not a folder.
    // shouldStop, when given, is asked before each folder and each entry in it; once it answers
    // true the scan ends early with what it has found.
    static std::vector<AssetEntry> scan(const juce::File& root, const juce::String& pattern,
                                        const std::function<bool()>& shouldStop = {});

    // The folders that hold the entries, as a tree below root, sorted by name ignoring case.
    // Files lying directly in root belong to no folder; folders without assets anywhere below
    // them are left out.
    static std::vector<AssetFolder> groupByFolder(const std::vector<AssetEntry>& entries, const juce::File& root);

    // As groupByFolder, led by a folder named `name` that holds the files lying directly in root.
    static std::vector<AssetFolder> groupWithOwnFiles(const std::vector<AssetEntry>& entries, const juce::File& root,
                                                      const juce::String& name);

    // Whether a library root at folder would offer any file: one matching pattern (ignoring
    // case) in a folder below it. Stops at the first.
    static bool offersAny(const juce::File& folder, const juce::String& pattern);
};
