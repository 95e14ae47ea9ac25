#pragma once
// Picks a model or impulse-response file from library folders without a file dialog: a
// folder row that opens the folder tree, and an asset row that lists the current folder's
// files, with previous and next arrows. The factory section, when given, follows the user's
// library folders in the tree. Choices made by the user are reported through onAssetSelected;
// setCurrentFile only shows a file, also one that lies in no library folder.
// Message thread only, and allocates. The roots are scanned on the selector's own background
// thread: setLibrary returns at once, without waiting for an older scan, which it cancels; the
// rows say "Scanning..." until the new library shows (and a first asset may be reported).
#include <functional>
#include <map>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/controls/asset_scanner.h"
#include "ui/controls/asset_selector_button.h"
#include "ui/menus/expandable_popup_menu.h"

class AssetSelector : public juce::Component {
public:
    // A square button with a triangle pointing left or right.
    class NavArrowButton : public juce::Button {
    public:
        enum class Direction { left, right };
        explicit NavArrowButton(Direction pointing);
        void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

    private:
        const Direction direction;
    };

    AssetSelector();

    // Called with the file whenever the user's choice selects one.
    std::function<void(const juce::File&)> onAssetSelected;
    // Called when the user clicks a selector that found nothing to offer.
    std::function<void()> onShowLibraryFolders;

    // Scans the roots and the factory folder for files matching pattern (such as "*.nam"),
    // then shows currentFile, or the selector's current file when currentFile is empty; when
    // that is no existing file, selects and reports the first asset of the user's folders.
    // The factory is never chosen on the user's behalf.
    void setLibrary(const juce::Array<juce::File>& roots, const juce::String& pattern, const juce::File& currentFile);
    // Read-only files offered after the library roots, under a section of their own, from the
    // next setLibrary on; the files lying directly in the folder show as a folder named `name`.
    void setFactorySection(const juce::String& name, const juce::File& folder);
    // True from setLibrary until its library shows.
    bool isScanning() const { return shownScan != requestedScan; }
    // Shows the file, in its library folder when it is in one, else under its own folder's
    // name; an empty file shows that nothing is chosen. Reports nothing. During a scan the
    // file is shown when the new library shows.
    void setCurrentFile(const juce::File& file);
    // Shown when the pointer rests on either row, such as what the current file says of itself.
    void setCurrentFileTooltip(const juce::String& text);
    const juce::String& getCurrentFileTooltip() const { return currentFileTooltip; }
    // The selector becomes 2 rows + 4 high.
    void setRowHeight(int height);
    void setMenuScale(float scale) { menuScale = scale; }

    const juce::File& getCurrentFile() const { return currentFile; }
    // The prepared folder tree of the folder menu.
    const std::vector<ExpandablePopupMenu::Item>& getFolderMenuItems() const { return folderMenuItems; }
    const AssetSelectorButton& getFolderButton() const { return folderButton; }
    const AssetSelectorButton& getAssetButton() const { return assetButton; }
    NavArrowButton& getPreviousButton() { return previousButton; }
    NavArrowButton& getNextButton() { return nextButton; }

    void resized() override;

private:
    void showLibrary(std::vector<AssetLibraryRoot> scanned);
    void addFoldersToMenu(int rootIndex, const std::vector<AssetFolder>& folders, int depth,
                          const juce::String& parentId);
    bool showCurrentFile();
    const AssetFolder* findFolder(int rootIndex, const juce::String& path) const;
    juce::String displayNameOf(int rootIndex, const AssetFolder& folder) const;
    void selectFolder(int rootIndex, const juce::String& path);
    void selectAsset(const AssetFolder& folder, int index);
    void step(int direction);
    void updateArrows(int assetCount);
    void showLooseFile();
    void showNothingChosen();
    void showScanning();
    bool hasNothingToOffer() const;
    void onFolderButtonPressed();
    void showFolderMenu();
    void onAssetButtonPressed();
    void showMenu(ExpandablePopupMenu& menu, juce::Component& target);

    int rowHeight = 30;
    float menuScale = 1.0f;
    juce::Array<juce::File> roots;
    juce::String pattern;
    juce::String factoryName;
    juce::File factoryFolder;
    std::vector<AssetLibraryRoot> library;
    int currentRootIndex = -1;
    std::vector<ExpandablePopupMenu::Item> folderMenuItems;
    juce::String currentFolderPath;
    std::map<juce::String, int> folderItemIndexByPath;
    std::map<juce::String, int> assetsInFolderItemIndexByPath;
    int currentAssetIndex = -1;
    juce::File currentFile;
    juce::String currentFileTooltip;
    std::map<juce::String, juce::String> lastAssetByFolder;
    ExpandablePopupMenu::ExpandedSet expandedFolders;
    AssetSelectorButton folderButton;
    AssetSelectorButton assetButton;
    NavArrowButton previousButton {NavArrowButton::Direction::left};
    NavArrowButton nextButton {NavArrowButton::Direction::right};
    int requestedScan = 0;
    int shownScan = 0;
    // Last, so that it stops before anything its jobs report to goes away.
    juce::ThreadPool scanThread {1};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AssetSelector)
};
