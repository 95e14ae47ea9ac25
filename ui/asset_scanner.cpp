/*
 * Walks a library folder for files whose names match a wildcard and arranges the results as a
 * folder tree. scan gathers matching files depth first, drops paths that differ only in case and
 * sorts by parent folder, then name. groupByFolder takes that list and builds one AssetFolder per
 * lower-case path. It links each node into its parent, deepest first, then prunes empty branches
 * and sorts every level by name.
 */
#include "ui/asset_scanner.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

// Depth first; a folder reached again through a link (a cycle, or two links to one place) is
// entered only the first time, which its canonical path tells.
void collectMatchingFiles(const fs::path& folder, const juce::String& pattern, std::set<fs::path>& visitedFolders,
                          std::vector<juce::File>& found)
{
    std::error_code error;
    // fs::canonical resolves links, so two routes to one folder give one key; a folder whose
    // canonical path cannot be found is skipped.
    const fs::path canonical = fs::canonical(folder, error);
    if (error || ! visitedFolders.insert(canonical).second)
        return;

    // An error opening or advancing the iterator ends this folder's listing without throwing;
    // files already found are kept.
    fs::directory_iterator iterator(folder, fs::directory_options::skip_permission_denied, error);
    for (const fs::directory_iterator end; ! error && iterator != end; iterator.increment(error)) {
        const fs::directory_entry& entry = *iterator;
        std::error_code statusError;
        // An entry whose status cannot be read answers false to both tests, so it is neither
        // entered nor collected.
        if (entry.is_directory(statusError))
            collectMatchingFiles(entry.path(), pattern, visitedFolders, found);
        else if (entry.is_regular_file(statusError)
                 && juce::String(entry.path().filename().c_str()).matchesWildcard(pattern, true))
            found.emplace_back(juce::String(entry.path().c_str()));
    }
}

bool nameIsBefore(const juce::String& a, const juce::String& b)
{
    return a.compareIgnoreCase(b) < 0;
}

void sortByName(std::vector<AssetFolder>& folders)
{
    // Each level is sorted on its own; stable, so names equal but for case keep their incoming
    // order.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const AssetFolder& a, const AssetFolder& b) { return nameIsBefore(a.name, b.name); });
    for (auto& folder : folders)
        sortByName(folder.subfolders);
}

// Keeps the folders that hold assets somewhere below them.
void prune(std::vector<AssetFolder>& folders)
{
    // Children go first, so a folder whose subfolders all turn out empty is removed in the same
    // pass.
    for (auto& folder : folders)
        prune(folder.subfolders);
    folders.erase(std::remove_if(folders.begin(), folders.end(),
                                 [](const AssetFolder& f) { return f.assets.empty() && f.subfolders.empty(); }),
                  folders.end());
}

}  // namespace

std::vector<AssetEntry> AssetScanner::scan(const juce::File& root, const juce::String& pattern)
{
    if (! root.isDirectory())
        return {};

    std::set<fs::path> visitedFolders;
    std::vector<juce::File> files;
    collectMatchingFiles(fs::path(root.getFullPathName().toStdString()), pattern, visitedFolders, files);

    std::set<juce::String> seenKeys;
    std::vector<AssetEntry> entries;
    for (const auto& file : files)
        if (seenKeys.insert(file.getFullPathName().toLowerCase()).second)
            entries.push_back({file, file.getFileNameWithoutExtension()});

    std::sort(entries.begin(), entries.end(), [](const AssetEntry& a, const AssetEntry& b) {
        const int byFolder = a.file.getParentDirectory().getFullPathName().compareIgnoreCase(
            b.file.getParentDirectory().getFullPathName());
        return byFolder != 0 ? byFolder < 0 : nameIsBefore(a.name, b.name);
    });
    return entries;
}

std::vector<AssetFolder> AssetScanner::groupByFolder(const std::vector<AssetEntry>& entries, const juce::File& root)
{
    // Keyed by lower-case path, so a key's descendants sort after it.
    std::map<juce::String, AssetFolder> folderByKey;
    for (const auto& entry : entries) {
        const juce::File parent = entry.file.getParentDirectory();
        // Files lying directly in root, or outside it, join no folder.
        if (! parent.isAChildOf(root))
            continue;
        for (juce::File folder = parent; folder.isAChildOf(root); folder = folder.getParentDirectory()) {
            auto& node = folderByKey[folder.getFullPathName().toLowerCase()];
            // operator[] creates a node with an empty path, so only the first spelling seen names
            // a folder.
            if (node.path.isEmpty()) {
                node.name = folder.getFileName();
                node.path = folder.getFullPathName();
            }
        }
        folderByKey[parent.getFullPathName().toLowerCase()].assets.push_back(entry);
    }

    // Deeper paths first, so every folder is complete before it moves into its parent.
    std::vector<AssetFolder> topLevel;
    // Reverse key order visits "/lib/a/b" before its prefix "/lib/a", so b is moved complete into
    // a.
    for (auto it = folderByKey.rbegin(); it != folderByKey.rend(); ++it) {
        const juce::String parentKey =
            juce::File(it->second.path).getParentDirectory().getFullPathName().toLowerCase();
        // A top-level folder's parent is root itself, which has no node, so it lands in topLevel.
        const auto parent = folderByKey.find(parentKey);
        if (parent != folderByKey.end())
            parent->second.subfolders.push_back(std::move(it->second));
        else
            topLevel.push_back(std::move(it->second));
    }

    prune(topLevel);
    sortByName(topLevel);
    return topLevel;
}
