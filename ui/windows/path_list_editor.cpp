/*
 * Lays out a title, a list box and two buttons, and acts as the list's own model, drawing each row
 * from paths. Add runs an asynchronous folder chooser whose result goes through addChosenFolder.
 * Remove drops the selected row. Both refresh the list and then pass the whole array to onChanged,
 * while setPaths replaces the array silently.
 */
#include "ui/windows/path_list_editor.h"

#include "ui/look/theme.h"

namespace {

constexpr int titleHeight = 24;
constexpr int buttonRowHeight = 28;
constexpr int gapAboveButtons = 8;
constexpr int buttonCellWidth = 80;
constexpr int buttonInset = 2;
constexpr int rowHeight = 22;

}  // namespace

PathListEditor::PathListEditor(const juce::String& title)
{
    addButton.setButtonText("Add...");
    removeButton.setButtonText("Remove");
    // Clicks on the editor itself fall through; its children still receive theirs.
    setInterceptsMouseClicks(false, true);

    titleLabel.setText(title, juce::dontSendNotification);
    titleLabel.setJustificationType(juce::Justification::centred);
    titleLabel.setFont(ZelvoUI::Theme::get().titleFont());
    titleLabel.setColour(juce::Label::textColourId, ZelvoUI::Theme::get().titleTextColour);
    titleLabel.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(titleLabel);

    // A non-opaque viewport lets the rounded field that PathListBox paints show between the rows.
    list.getViewport()->setOpaque(false);
    list.setModel(this);
    list.setRowHeight(rowHeight);
    // Only a vertical scroll bar is shown; long paths are cut short with an ellipsis in
    // paintListBoxItem instead.
    list.getViewport()->setScrollBarsShown(true, false);
    addAndMakeVisible(list);

    addButton.onClick = [this] { addFolder(); };
    removeButton.onClick = [this] { removeSelectedFolder(); };
    addAndMakeVisible(addButton);
    addAndMakeVisible(removeButton);
}

PathListEditor::~PathListEditor()
{
    // Detaching the model first stops the list from calling back while paths, which is destroyed
    // before list, is already gone.
    list.setModel(nullptr);
}

void PathListEditor::setPaths(const juce::Array<juce::File>& folders)
{
    paths = folders;
    list.updateContent();
    list.repaint();
}

void PathListEditor::addFolder()
{
    // Kept as a member so the chooser outlives launchAsync until its callback runs; a second Add
    // replaces, and so destroys, the earlier chooser.
    chooser = std::make_unique<juce::FileChooser>("Select a folder to add", juce::File(), juce::String(), true);
    chooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                         [this](const juce::FileChooser& finished) { addChosenFolder(finished.getResult()); });
}

void PathListEditor::addChosenFolder(const juce::File& folder)
{
    // A cancelled chooser yields a File that is not a directory, so it is dropped here like a
    // duplicate, without calling onChanged.
    if (!folder.isDirectory() || paths.contains(folder))
        return;
    paths.add(folder);
    list.updateContent();
    if (onChanged)
        onChanged(paths);
}

void PathListEditor::removeSelectedFolder()
{
    const int row = list.getSelectedRow();
    // getSelectedRow gives -1 when nothing is selected, so Remove then does nothing.
    if (row < 0 || row >= paths.size())
        return;
    paths.remove(row);
    list.updateContent();
    if (onChanged)
        onChanged(paths);
}

void PathListEditor::resized()
{
    auto area = getLocalBounds();
    titleLabel.setBounds(area.removeFromTop(titleHeight));
    auto buttonRow = area.removeFromBottom(buttonRowHeight);
    area.removeFromBottom(gapAboveButtons);
    list.setBounds(area);
    // Each button gets an 80 px cell inset by 2 px on every side, so it ends up 76 px wide.
    addButton.setBounds(buttonRow.removeFromLeft(buttonCellWidth).reduced(buttonInset));
    removeButton.setBounds(buttonRow.removeFromLeft(buttonCellWidth).reduced(buttonInset));
}

void PathListEditor::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected) {
        g.setColour(ZelvoUI::Theme::get().listSelectionColour);
        g.fillRoundedRectangle(1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f, 4.0f);
    }
    // Rows outside paths show only the selection fill, which is drawn before this check.
    if (row < 0 || row >= paths.size())
        return;
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(13.0f));
    g.drawText(paths[row].getFullPathName(), 4, 0, width - 8, height, juce::Justification::centredLeft, true);
}
