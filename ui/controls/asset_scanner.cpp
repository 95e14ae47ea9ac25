#include "ui/controls/asset_scanner.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

// A matching file and the folder it lies in, kept apart so that sorting compares them cheaply.
struct FoundFile {
    juce::String folder;
    juce::File file;
    juce::String name;
};

// Depth first; a folder reached again through a link (a cycle, or two links to one place) is
// entered only the first time, which its canonical path tells.
void collectMatchingFiles(const fs::path& folder, const juce::String& pattern, const std::function<bool()>& shouldStop,
                          std::set<fs::path>& visitedFolders, std::vector<FoundFile>& found)
{
    if (shouldStop && shouldStop())
        return;
    std::error_code error;
    const fs::path canonical = fs::canonical(folder, error);
    if (error || !visitedFolders.insert(canonical).second)
        return;

    // Paths on disk are UTF-8; the plain char constructor would read them as Latin-1.
    const auto folderPath = juce::String::fromUTF8(folder.c_str());
    fs::directory_iterator iterator(folder, fs::directory_options::skip_permission_denied, error);
    for (const fs::directory_iterator end; !error && iterator != end; iterator.increment(error)) {
        // Asked at every entry too: a folder of thousands of files must not hold up a newer scan.
        if (shouldStop && shouldStop())
            return;
        const fs::directory_entry& entry = *iterator;
        std::error_code statusError;
        if (entry.is_directory(statusError)) {
            collectMatchingFiles(entry.path(), pattern, shouldStop, visitedFolders, found);
            continue;
        }
        const auto fileName = juce::String::fromUTF8(entry.path().filename().c_str());
        if (entry.is_regular_file(statusError) && fileName.matchesWildcard(pattern, true)) {
            const juce::File file(folderPath + juce::File::getSeparatorString() + fileName);
            found.push_back({folderPath, file, file.getFileNameWithoutExtension()});
        }
    }
}

bool nameIsBefore(const juce::String& a, const juce::String& b)
{
    return a.compareIgnoreCase(b) < 0;
}

void sortByName(std::vector<AssetFolder>& folders)
{
    std::stable_sort(folders.begin(), folders.end(),
                     [](const AssetFolder& a, const AssetFolder& b) { return nameIsBefore(a.name, b.name); });
    for (auto& folder : folders)
        sortByName(folder.subfolders);
}

// Keeps the folders that hold assets somewhere below them.
void prune(std::vector<AssetFolder>& folders)
{
    for (auto& folder : folders)
        prune(folder.subfolders);
    folders.erase(std::remove_if(folders.begin(), folders.end(),
                                 [](const AssetFolder& f) { return f.assets.empty() && f.subfolders.empty(); }),
                  folders.end());
}

}  // namespace

std::vector<AssetEntry> AssetScanner::scan(const juce::File& root, const juce::String& pattern,
                                           const std::function<bool()>& shouldStop)
{
    if (!root.isDirectory())
        return {};

    std::set<fs::path> visitedFolders;
    std::vector<FoundFile> found;
    collectMatchingFiles(fs::path(root.getFullPathName().toStdString()), pattern, shouldStop, visitedFolders, found);

    std::sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) {
        const int byFolder = a.folder.compareIgnoreCase(b.folder);
        return byFolder != 0 ? byFolder < 0 : nameIsBefore(a.name, b.name);
    });

    std::set<juce::String> seenKeys;
    std::vector<AssetEntry> entries;
    entries.reserve(found.size());
    for (auto& candidate : found)
        if (seenKeys.insert(candidate.file.getFullPathName().toLowerCase()).second)
            entries.push_back({std::move(candidate.file), std::move(candidate.name)});
    return entries;
}

std::vector<AssetFolder> AssetScanner::groupByFolder(const std::vector<AssetEntry>& entries, const juce::File& root)
{
    // Keyed by lower-case path, so a key's descendants sort after it.
    std::map<juce::String, AssetFolder> folderByKey;
    juce::File previousParent;
    AssetFolder* parentFolder = nullptr;
    for (const auto& entry : entries) {
        // Entries come sorted by folder, so most share the previous entry's folder.
        const juce::File parent = entry.file.getParentDirectory();
        if (parent != previousParent || parentFolder == nullptr) {
            previousParent = parent;
            parentFolder = nullptr;
            for (juce::File folder = parent; folder.isAChildOf(root); folder = folder.getParentDirectory()) {
                auto& node = folderByKey[folder.getFullPathName().toLowerCase()];
                if (node.path.isEmpty()) {
                    node.name = folder.getFileName();
                    node.path = folder.getFullPathName();
                }
                if (parentFolder == nullptr)
                    parentFolder = &node;
            }
        }
        if (parentFolder != nullptr)
            parentFolder->assets.push_back(entry);
    }

    // Deeper paths first, so every folder is complete before it moves into its parent.
    std::vector<AssetFolder> topLevel;
    for (auto it = folderByKey.rbegin(); it != folderByKey.rend(); ++it) {
        const juce::String parentKey = juce::File(it->second.path).getParentDirectory().getFullPathName().toLowerCase();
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

std::vector<AssetFolder> AssetScanner::groupWithOwnFiles(const std::vector<AssetEntry>& entries, const juce::File& root,
                                                         const juce::String& name)
{
    AssetFolder own {name, root.getFullPathName(), {}, {}};
    for (const auto& entry : entries)
        if (entry.file.getParentDirectory() == root)
            own.assets.push_back(entry);

    auto folders = groupByFolder(entries, root);
    if (!own.assets.empty())
        folders.insert(folders.begin(), std::move(own));
    return folders;
}

bool AssetScanner::offersAny(const juce::File& folder, const juce::String& pattern)
{
    std::error_code error;
    // Symbolic links are not followed, so a link cycle cannot keep the walk going.
    fs::recursive_directory_iterator iterator(fs::path(folder.getFullPathName().toStdString()),
                                              fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && iterator != end; iterator.increment(error)) {
        std::error_code statusError;
        if (iterator.depth() > 0 && iterator->is_regular_file(statusError) &&
            juce::String::fromUTF8(iterator->path().filename().c_str()).matchesWildcard(pattern, true))
            return true;
    }
    return false;
}
