/*
 * Shows a two-row picker for asset files: a folder button above, and an asset button with previous
 * and next arrows below. setLibrary starts a background scan of every root and the optional
 * factory folder. Only the latest scan's result is posted back to the message thread through
 * showLibrary. showLibrary rebuilds the folder menu items and restores the current file or picks a
 * first folder. Selection lives in currentRootIndex, currentFolderPath and currentAssetIndex. Menu
 * actions and arrows look folders up again by root index and path, so they act on whatever library
 * is shown at click time.
 */
#include "ui/controls/asset_selector.h"

#include <algorithm>

#include "ui/look/theme.h"

namespace {

// Gap between the two rows and between the asset button and the arrows.
constexpr int rowGap = 4;

// Depth first, by exact path string; the pointer points into library and lasts only until
// showLibrary replaces it.
const AssetFolder* findFolderIn(const std::vector<AssetFolder>& folders, const juce::String& path)
{
    for (const auto& folder : folders) {
        if (folder.path == path)
            return &folder;
        if (const auto* found = findFolderIn(folder.subfolders, path))
            return found;
    }
    return nullptr;
}

// A folder before its subfolders.
const AssetFolder* firstFolderWithAssets(const std::vector<AssetFolder>& folders)
{
    // Pre-order in the given order, so the first folder listed that holds assets wins.
    for (const auto& folder : folders) {
        if (!folder.assets.empty())
            return &folder;
        if (const auto* found = firstFolderWithAssets(folder.subfolders))
            return found;
    }
    return nullptr;
}

}  // namespace

AssetSelector::NavArrowButton::NavArrowButton(Direction pointing)
    : juce::Button(pointing == Direction::left ? "previous" : "next"),
      direction(pointing)
{ }

void AssetSelector::NavArrowButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto& theme = ZelvoUI::Theme::get();
    g.setColour(theme.backgroundColour);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 4.0f);

    // Dimmed when disabled, text colour while hovered or pressed, otherwise the cross colour.
    const auto colour = !isEnabled()          ? theme.dimTextColour.withMultipliedAlpha(0.5f)
                        : highlighted || down ? theme.textColour
                                              : theme.crossColour;
    const auto area = getLocalBounds().reduced(2).toFloat();
    // For a height of 24, half is 10 and the triangle is 10 by 10, its tip 5 from the centre in
    // the pointing direction; max keeps tiny heights from giving a negative size.
    const float half = (float) std::max(0, getHeight() - 4) / 2.0f;
    const float pointing = direction == Direction::right ? 1.0f : -1.0f;
    const auto centre = area.getCentre();
    juce::Path triangle;
    triangle.addTriangle(centre.x + pointing * half / 2.0f, centre.y, centre.x - pointing * half / 2.0f,
                         centre.y - half / 2.0f, centre.x - pointing * half / 2.0f, centre.y + half / 2.0f);
    g.setColour(colour);
    g.fillPath(triangle);
}

AssetSelector::AssetSelector()
{
    folderButton.onClick = [this] { onFolderButtonPressed(); };
    assetButton.onClick = [this] { onAssetButtonPressed(); };
    previousButton.onClick = [this] { step(-1); };
    nextButton.onClick = [this] { step(1); };
    // The arrows stay off until a folder with more than one asset is selected.
    previousButton.setEnabled(false);
    nextButton.setEnabled(false);
    for (auto* child :
         std::initializer_list<juce::Component*> {&folderButton, &assetButton, &previousButton, &nextButton})
        addAndMakeVisible(child);
}

void AssetSelector::setLibrary(const juce::Array<juce::File>& newRoots, const juce::String& newPattern,
                               const juce::File& file)
{
    // A default File keeps the current file, so a rescan can restore it.
    if (file != juce::File())
        currentFile = file;
    roots = newRoots;
    pattern = newPattern;

    // Each call takes a new scan number; results carrying an older number are dropped when they
    // arrive.
    const int scan = ++requestedScan;
    // Never waits on the message thread: a running scan is told to stop, and does at its next file.
    scanThread.removeAllJobs(true, 0);
    showScanning();
    // Roots, pattern and the factory section are captured by value, so the worker never reads
    // members that the message thread may change.
    scanThread.addJob([self = juce::Component::SafePointer<AssetSelector>(this), scan, roots = roots, pattern = pattern,
                       factoryName = factoryName, factoryFolder = factoryFolder] {
        auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
        // The job exits once the pool asks it to, for example when a newer setLibrary removes it;
        // scan then returns early with partial results.
        const std::function<bool()> cancelled = [job] { return job != nullptr && job->shouldExit(); };
        std::vector<AssetLibraryRoot> scanned;
        for (const auto& root : roots)
            scanned.push_back({root.getFileName(), root,
                               AssetScanner::groupByFolder(AssetScanner::scan(root, pattern, cancelled), root)});
        if (factoryFolder != juce::File())
            scanned.push_back({factoryName, factoryFolder,
                               AssetScanner::groupWithOwnFiles(AssetScanner::scan(factoryFolder, pattern, cancelled),
                                                               factoryFolder, factoryName),
                               true});
        // A cancelled scan's partial results are never posted.
        if (!cancelled())
            juce::MessageManager::callAsync([self, scan, scanned = std::move(scanned)]() mutable {
                // Drops the result if the selector is gone or a later setLibrary has started
                // another scan.
                if (self != nullptr && self->requestedScan == scan)
                    self->showLibrary(std::move(scanned));
            });
    });
}

void AssetSelector::setFactorySection(const juce::String& name, const juce::File& folder)
{
    // Read only when setLibrary next captures it, so a change here needs a new scan to show.
    factoryName = name;
    factoryFolder = folder;
}

void AssetSelector::showLibrary(std::vector<AssetLibraryRoot> scanned)
{
    shownScan = requestedScan;
    library = std::move(scanned);
    currentRootIndex = -1;
    currentAssetIndex = -1;
    currentFolderPath.clear();
    folderItemIndexByPath.clear();
    assetsInFolderItemIndexByPath.clear();
    folderMenuItems.clear();
    // A root with no folders adds no section header and no items.
    for (int rootIndex = 0; rootIndex < (int) library.size(); ++rootIndex) {
        const auto& root = library[(size_t) rootIndex];
        if (root.folders.empty())
            continue;
        ExpandablePopupMenu::Item header;
        header.text = root.name;
        header.isSectionHeader = true;
        folderMenuItems.push_back(std::move(header));
        addFoldersToMenu(rootIndex, root.folders, 0, {});
    }

    // Restoring the current file fires no onAssetSelected; the fallback below goes through
    // selectAsset and does fire it.
    if (showCurrentFile())
        return;
    for (int rootIndex = 0; rootIndex < (int) library.size(); ++rootIndex) {
        const auto& root = library[(size_t) rootIndex];
        // Factory content is never chosen on its own when nothing is current.
        if (root.isFactory)
            continue;
        if (const auto* folder = firstFolderWithAssets(root.folders)) {
            selectFolder(rootIndex, folder->path);
            return;
        }
    }
    showNothingChosen();
}

void AssetSelector::addFoldersToMenu(int rootIndex, const std::vector<AssetFolder>& folders, int depth,
                                     const juce::String& parentId)
{
    std::vector<const AssetFolder*> sorted;
    for (const auto& folder : folders)
        sorted.push_back(&folder);
    // The factory's own files lead, then the folders by name.
    const auto rootPath = library[(size_t) rootIndex].root.getFullPathName();
    // A folder whose path is the root itself (the factory's own files from groupWithOwnFiles)
    // sorts first.
    std::stable_sort(sorted.begin(), sorted.end(), [&rootPath](const AssetFolder* a, const AssetFolder* b) {
        if ((a->path == rootPath) != (b->path == rootPath))
            return a->path == rootPath;
        return a->name.compareIgnoreCase(b->name) < 0;
    });

    const juce::Component::SafePointer<AssetSelector> self(this);
    for (const auto* folder : sorted) {
        // A folder holding only one subfolder is shown together with it: "Fender - Twin".
        juce::StringArray names {folder->name};
        // A chain of single subfolders without assets collapses into one item, whose id and action
        // use the deepest folder's path.
        while (folder->subfolders.size() == 1 && folder->assets.empty()) {
            folder = &folder->subfolders.front();
            names.add(folder->name);
        }
        const auto selectThisFolder = [self, rootIndex, path = folder->path] {
            if (self != nullptr)
                self->selectFolder(rootIndex, path);
        };

        ExpandablePopupMenu::Item item;
        item.text = names.joinIntoString(" - ");
        // IDs count from 1, one above the item's index in folderMenuItems.
        item.itemID = (int) folderMenuItems.size() + 1;
        item.depth = depth;
        item.id = folder->path;
        item.parentId = parentId;
        item.expandable = !folder->subfolders.empty();
        item.action = selectThisFolder;
        // Index by path, so showFolderMenu can tick the current folder and open its ancestors.
        folderItemIndexByPath[folder->path] = (int) folderMenuItems.size();
        folderMenuItems.push_back(std::move(item));

        if (folder->subfolders.empty())
            continue;
        // A folder that has both assets and subfolders gets an extra child item that selects the
        // folder itself.
        if (!folder->assets.empty()) {
            ExpandablePopupMenu::Item assetsHere;
            assetsHere.text = "assets in this folder";
            assetsHere.itemID = (int) folderMenuItems.size() + 1;
            assetsHere.depth = depth + 1;
            assetsHere.parentId = folder->path;
            assetsHere.action = selectThisFolder;
            assetsInFolderItemIndexByPath[folder->path] = (int) folderMenuItems.size();
            folderMenuItems.push_back(std::move(assetsHere));
        }
        addFoldersToMenu(rootIndex, folder->subfolders, depth + 1, folder->path);
    }
}

void AssetSelector::setCurrentFile(const juce::File& file)
{
    // Fires no onAssetSelected; with no match the selector shows nothing chosen.
    currentFile = file;
    if (!showCurrentFile())
        showNothingChosen();
}

void AssetSelector::setCurrentFileTooltip(const juce::String& text)
{
    currentFileTooltip = text;
    folderButton.setTooltip(text);
    assetButton.setTooltip(text);
}

bool AssetSelector::showCurrentFile()
{
    // A file with no path is never shown.
    if (currentFile.getFullPathName().isEmpty())
        return false;
    const auto parentPath = currentFile.getParentDirectory().getFullPathName();
    // The first root whose folder for the file's parent path holds this exact file wins.
    for (int rootIndex = 0; rootIndex < (int) library.size(); ++rootIndex) {
        const auto* folder = findFolder(rootIndex, parentPath);
        if (folder == nullptr)
            continue;
        const auto& assets = folder->assets;
        const auto asset = std::find_if(assets.begin(), assets.end(),
                                        [this](const AssetEntry& entry) { return entry.file == currentFile; });
        if (asset == assets.end())
            continue;
        currentRootIndex = rootIndex;
        currentFolderPath = folder->path;
        folderButton.setButtonText(displayNameOf(rootIndex, *folder));
        assetButton.setButtonText(asset->name);
        lastAssetByFolder[folder->path] = asset->name;
        currentAssetIndex = (int) (asset - assets.begin());
        // Stores the library's own File for the asset.
        currentFile = asset->file;
        updateArrows((int) assets.size());
        return true;
    }
    // A file outside the library is still shown if it exists on disk.
    if (!currentFile.existsAsFile())
        return false;
    showLooseFile();
    return true;
}

void AssetSelector::showLooseFile()
{
    // With no root index, the arrows and the asset menu find no folder and do nothing.
    currentRootIndex = -1;
    currentFolderPath.clear();
    currentAssetIndex = -1;
    folderButton.setButtonText(currentFile.getParentDirectory().getFileName());
    assetButton.setButtonText(currentFile.getFileNameWithoutExtension());
    previousButton.setEnabled(false);
    nextButton.setEnabled(false);
}

const AssetFolder* AssetSelector::findFolder(int rootIndex, const juce::String& path) const
{
    if (rootIndex < 0 || rootIndex >= (int) library.size())
        return nullptr;
    return findFolderIn(library[(size_t) rootIndex].folders, path);
}

// Callers pass an index that findFolder has already checked. Root /lib and folder /lib/Fender/Twin
// give "Fender - Twin".
juce::String AssetSelector::displayNameOf(int rootIndex, const AssetFolder& folder) const
{
    const auto& root = library[(size_t) rootIndex];
    if (juce::File(folder.path) == root.root)
        return root.name;  // the factory's own files
    const auto relative = juce::File(folder.path).getRelativePathFrom(root.root);
    return juce::StringArray::fromTokens(relative, juce::File::getSeparatorString(), {}).joinIntoString(" - ");
}

void AssetSelector::selectFolder(int rootIndex, const juce::String& path)
{
    const auto* folder = findFolder(rootIndex, path);
    if (folder == nullptr)
        return;
    currentRootIndex = rootIndex;
    currentFolderPath = path;
    folderButton.setButtonText(displayNameOf(rootIndex, *folder));
    // An empty folder only updates the labels and fires no onAssetSelected.
    if (folder->assets.empty()) {
        assetButton.setButtonText("No assets found");
        currentAssetIndex = -1;
        previousButton.setEnabled(false);
        nextButton.setEnabled(false);
        return;
    }
    // The remembered asset is found again by name; if it is gone, the first asset is used.
    const auto remembered = lastAssetByFolder.find(path);
    int index = 0;
    if (remembered != lastAssetByFolder.end()) {
        const auto& assets = folder->assets;
        const auto match = std::find_if(assets.begin(), assets.end(),
                                        [&](const AssetEntry& entry) { return entry.name == remembered->second; });
        if (match != assets.end())
            index = (int) (match - assets.begin());
    }
    selectAsset(*folder, index);
}

void AssetSelector::selectAsset(const AssetFolder& folder, int index)
{
    // An out-of-range index changes nothing and fires no callback.
    if (index < 0 || index >= (int) folder.assets.size())
        return;
    const auto& asset = folder.assets[(size_t) index];
    assetButton.setButtonText(asset.name);
    lastAssetByFolder[folder.path] = asset.name;
    currentAssetIndex = index;
    currentFile = asset.file;
    updateArrows((int) folder.assets.size());
    if (onAssetSelected)
        onAssetSelected(currentFile);
}

void AssetSelector::step(int direction)
{
    const auto* folder = findFolder(currentRootIndex, currentFolderPath);
    if (folder == nullptr || currentAssetIndex < 0)
        return;
    // direction is -1 or 1 from the arrows; a step past either end does nothing.
    const int target = currentAssetIndex + direction;
    // No wrap-around at either end.
    if (target >= 0 && target < (int) folder->assets.size())
        selectAsset(*folder, target);
}

void AssetSelector::updateArrows(int assetCount)
{
    // With 3 assets, index 0 gives previous off and next on, and index 2 the reverse; a single
    // asset turns both off.
    previousButton.setEnabled(assetCount > 1 && currentAssetIndex > 0);
    nextButton.setEnabled(assetCount > 1 && currentAssetIndex < assetCount - 1);
}

void AssetSelector::showNothingChosen()
{
    // With folders on offer the folder menu is the way on; without, a click on either row opens
    // the library folders, the way out of an empty selector.
    const bool offersFolders = !folderMenuItems.empty();
    folderButton.setButtonText(offersFolders ? "Choose a folder" : "No folders found: click to add a library folder");
    assetButton.setButtonText(offersFolders ? "Nothing loaded" : "No assets found");
    currentRootIndex = -1;
    currentFolderPath.clear();
    currentAssetIndex = -1;
    previousButton.setEnabled(false);
    nextButton.setEnabled(false);
}

void AssetSelector::showScanning()
{
    // Keeps the old menu items and selection until showLibrary replaces them.
    folderButton.setButtonText("Scanning...");
    assetButton.setButtonText({});
    previousButton.setEnabled(false);
    nextButton.setEnabled(false);
}

bool AssetSelector::hasNothingToOffer() const
{
    // True only when no scan is in progress and the shown library gave no menu items.
    return !isScanning() && folderMenuItems.empty();
}

void AssetSelector::onFolderButtonPressed()
{
    // Without an onShowLibraryFolders handler, the empty menu is shown instead.
    if (hasNothingToOffer() && onShowLibraryFolders)
        onShowLibraryFolders();
    else
        showFolderMenu();
}

void AssetSelector::showFolderMenu()
{
    // Works on a copy, so ticks and expansions added here never stay in folderMenuItems.
    auto items = folderMenuItems;
    const auto findIn = [this](const std::map<juce::String, int>& itemIndexByPath) {
        const auto found = itemIndexByPath.find(currentFolderPath);
        return found != itemIndexByPath.end() ? found->second : -1;
    };
    // The "assets in this folder" item stands for the current folder when there is one; otherwise
    // the folder's own item does.
    int currentIndex = findIn(assetsInFolderItemIndexByPath);
    if (currentIndex < 0)
        currentIndex = findIn(folderItemIndexByPath);

    auto expanded = expandedFolders;
    if (currentIndex >= 0) {
        auto& currentItem = items[(size_t) currentIndex];
        currentItem.isTicked = true;
        currentItem.current = true;
        // Open the way down to the current folder.
        for (auto parent = currentItem.parentId; parent.isNotEmpty();) {
            expanded.insert(parent);
            const auto parentItem = folderItemIndexByPath.find(parent);
            // Climbs parentId links until a top-level item, whose parentId is empty, or an id with
            // no folder item.
            parent = parentItem != folderItemIndexByPath.end() ? items[(size_t) parentItem->second].parentId
                                                               : juce::String();
        }
    }

    ExpandablePopupMenu menu;
    menu.setItems(std::move(items));
    menu.setExpanded(std::move(expanded));
    // Keeps the user's expanded ids for the next opening; the SafePointer covers a selector
    // deleted while the menu is open.
    menu.setExpandedCallback([self = juce::Component::SafePointer<AssetSelector>(this)](const auto& ids) {
        if (self != nullptr)
            self->expandedFolders = ids;
    });
    showMenu(menu, folderButton);
}

void AssetSelector::onAssetButtonPressed()
{
    if (hasNothingToOffer() && onShowLibraryFolders) {
        onShowLibraryFolders();
        return;
    }
    const auto* folder = findFolder(currentRootIndex, currentFolderPath);
    if (folder == nullptr)
        return;
    ExpandablePopupMenu menu;
    const juce::Component::SafePointer<AssetSelector> self(this);
    for (int index = 0; index < (int) folder->assets.size(); ++index) {
        ExpandablePopupMenu::Item item;
        item.text = folder->assets[(size_t) index].name;
        item.itemID = index + 1;
        item.isTicked = item.current = index == currentAssetIndex;
        // The folder is looked up again at click time, since a rescan may have replaced the
        // library while the menu was open.
        item.action = [self, rootIndex = currentRootIndex, path = folder->path, index] {
            if (self == nullptr)
                return;
            if (const auto* chosenFolder = self->findFolder(rootIndex, path))
                self->selectAsset(*chosenFolder, index);
        };
        menu.addItem(std::move(item));
    }
    showMenu(menu, assetButton);
}

void AssetSelector::showMenu(ExpandablePopupMenu& menu, juce::Component& target)
{
    menu.setLookAndFeel(&getLookAndFeel());
    menu.setScale(menuScale);
    menu.showMenuAsync(juce::PopupMenu::Options()
                           .withTargetComponent(&target)
                           .withMinimumWidth(ZelvoUI::Theme::get().presetButtonWidth)
                           .withMaximumNumColumns(1));
}

void AssetSelector::setRowHeight(int height)
{
    rowHeight = height;
    // Two rows plus the gap, so a row height of 24 gives 52.
    setSize(getWidth(), 2 * rowHeight + rowGap);
}

void AssetSelector::resized()
{
    const int width = getWidth(), row = rowHeight;
    // Width 300 and row 24 put the arrows at 248 and 276 and make the asset button 244 wide; a
    // width too small for the gaps gives it zero width.
    const int arrowsLeft = width - 2 * row - rowGap;
    const int assetWidth = arrowsLeft - rowGap > rowGap ? arrowsLeft - rowGap : 0;
    folderButton.setBounds(0, 0, width, row);
    assetButton.setBounds(0, row + rowGap, assetWidth, row);
    previousButton.setBounds(arrowsLeft, row + rowGap, row, row);
    nextButton.setBounds(width - row, row + rowGap, row, row);
}
