/*
 * Builds the editor's top strip and connects each control to the processor's presets library.
 * Actions that may need a question first, such as leaving a modified preset, saving, deleting,
 * renaming, importing and exporting, go through presetCommands instead of the library. Naming a
 * preset swaps the preset button for a text field in the same place. Return commits the name,
 * while Escape, focus loss or a click on the strip abandons it. The menus are rebuilt on every
 * click and opened asynchronously. The editor calls refreshCpuMeter() and refreshStateButtons()
 * repeatedly, while the library's onChange keeps the preset name current.
 */
#include "ui/editor/base_tool_bar.h"

#include "ui/look/theme.h"
#include "ui/windows/user_guide.h"

namespace ZelvoUI {
namespace {

// Indices into the Theme's toolbar icon strip.
enum ToolbarIcon {
    previousIcon = 3,
    nextIcon = 4,
    saveIcon = 5,
    saveAsIcon = 6,
    deleteIcon = 7,
    stateAIcon = 10,
    stateBIcon = 11,
    copyAToBIcon = 12,
    copyBToAIcon = 13,
    menuIcon = 14,
};

}  // namespace

// The library is held by pointer, so the load closures below can capture the pointer itself rather
// than this.
BaseToolBar::BaseToolBar(BaseAudioProcessor& processorToUse)
    : processor(processorToUse),
      presetsLibrary(&processorToUse.getPresetsLibrary())
{
    const auto& theme = Theme::get();

    // The menu button is not in the icons table below, so it gets its image and index here.
    menuButton.setImage(theme.toolbarImage);
    menuButton.setIconIndex(menuIcon);
    addAndMakeVisible(menuButton);
    addAndMakeVisible(cpuMeter);
    addAndMakeVisible(presetButton);
    // Hidden until naming starts; it then covers the preset button's bounds.
    addChildComponent(nameEditor);

    presetButton.onClick = [this] { onPresetClicked(); };
    nameEditor.onReturnKey = [this] { finishNaming(); };
    nameEditor.onEscapeKey = [this] { cancelNaming(); };
    // Losing focus abandons the name, which is why finishNaming() reads the text before it hides
    // the field.
    nameEditor.onFocusLost = [this] { cancelNaming(); };
    saveAsButton.onClick = [this] { startNaming(Naming::newPreset); };
    saveButton.onClick = [this] { save(); };
    deleteButton.onClick = [this] { presetCommands.confirmDelete(); };
    // The load step travels as a closure, and presetCommands decides when, or whether, it runs.
    prevPresetButton.onClick = [this] { moveTo([library = presetsLibrary] { library->previousPreset(); }); };
    nextPresetButton.onClick = [this] { moveTo([library = presetsLibrary] { library->nextPreset(); }); };
    // If the editor has set no onPresetMessage, the question is dropped and onAnswer is never
    // called.
    presetCommands.showMessage = [this](const juce::MessageBoxOptions& options, std::function<void(int)> onAnswer) {
        if (onPresetMessage)
            onPresetMessage(options, std::move(onAnswer));
    };
    menuButton.onClick = [this] { onMenuClicked(); };
    stateAButton.onClick = [this] { showState(PresetsLibrary::slotA); };
    stateBButton.onClick = [this] { showState(PresetsLibrary::slotB); };
    // Copies in whichever direction the current slot implies; the icon showing that direction is
    // kept by refreshStateButtons().
    copyButton.onClick = [this] { presetsLibrary->copyToOtherSlot(); };

    // Slot A is shown active at first; refreshStateButtons() corrects this if the library is on B.
    stateAButton.setActive(true);
    // The copy button starts with the A-to-B icon; the B-to-A icon is only set by
    // refreshStateButtons().
    const std::pair<ToolBarButton*, int> icons[] = {
        {&prevPresetButton, previousIcon}, {&nextPresetButton, nextIcon}, {&saveButton, saveIcon},
        {&saveAsButton, saveAsIcon},       {&deleteButton, deleteIcon},   {&stateAButton, stateAIcon},
        {&stateBButton, stateBIcon},       {&copyButton, copyAToBIcon},
    };
    for (auto [button, icon] : icons) {
        button->setImage(theme.toolbarImage);
        button->setIconIndex(icon);
    }

    const auto& tooltips = theme.toolbarTooltips;
    saveButton.setTooltip(tooltips.save);
    saveAsButton.setTooltip(tooltips.saveAs);
    deleteButton.setTooltip(tooltips.deletePreset);
    stateAButton.setTooltip(tooltips.switchToStateA);
    stateBButton.setTooltip(tooltips.switchToStateB);
    copyButton.setTooltip(tooltips.copyAToB);

    for (auto* button : {&prevPresetButton, &nextPresetButton, &saveButton, &saveAsButton, &deleteButton, &stateAButton,
                         &copyButton, &stateBButton})
        addAndMakeVisible(button);
    // Hidden until showNotification().
    addChildComponent(notificationButton);

    // Ids let tests, and the end-to-end run, find each control in the component tree.
    const std::pair<juce::Component*, const char*> ids[] = {
        {&menuButton, "menu"},
        {&cpuMeter, "cpuMeter"},
        {&presetButton, "preset"},
        {&prevPresetButton, "previous"},
        {&nextPresetButton, "next"},
        {&saveButton, "save"},
        {&saveAsButton, "saveAs"},
        {&deleteButton, "delete"},
        {&stateAButton, "stateA"},
        {&stateBButton, "stateB"},
        {&copyButton, "copy"},
        {&nameEditor, "presetName"},
        {&notificationButton, "notification"},
    };
    for (auto [component, id] : ids)
        component->setComponentID(id);

    // Shows the name once now, then on every library change; onChange holds a single callback, so
    // this replaces any earlier one.
    refreshPresetName();
    presetsLibrary->onChange = [this] { refreshPresetName(); };
}

BaseToolBar::~BaseToolBar()
{
    // The library outlives the toolbar: it must not call back into a destroyed one.
    presetsLibrary->onChange = nullptr;
}

void BaseToolBar::refreshPresetName()
{
    // A modified preset gets a trailing marker: "Clean" becomes "Clean *". Save and delete are
    // enabled only for user presets.
    presetButton.setButtonText(presetsLibrary->currentPreset().name + (presetsLibrary->isModified() ? " *" : ""));
    const bool userPreset = presetsLibrary->isUserPreset();
    saveButton.setEnabled(userPreset);
    deleteButton.setEnabled(userPreset);
}

void BaseToolBar::paint(juce::Graphics& g)
{
    const auto& theme = Theme::get();
    g.setColour(theme.backgroundColour);
    // Only the toolbar-height band is filled; anything below it in the component is left
    // unpainted.
    g.fillRect(0, 0, getWidth(), theme.toolbarHeight);
}

// Left to right: previous, next, the preset button, an 8 px gap, save, save as, delete, a gap, A,
// copy, B. The menu sits flush right with the CPU meter just left of it.
void BaseToolBar::resized()
{
    const auto& theme = Theme::get();
    const int top = theme.toolbarButtonTop;
    const int buttonWidth = theme.toolbarButtonWidth, buttonHeight = theme.toolbarButtonHeight;
    constexpr int groupGap = 8;

    menuButton.setBounds(getWidth() - buttonWidth, top, buttonWidth, buttonHeight);
    // The meter is centred vertically on the buttons: with a button height of 24 and a meter
    // height of 12 it sits 6 below top.
    cpuMeter.setBounds(menuButton.getX() - cpuMeterWidth - cpuMeterGap, top + (buttonHeight - cpuMeterHeight) / 2,
                       cpuMeterWidth, cpuMeterHeight);

    prevPresetButton.setBounds(0, top, buttonWidth, buttonHeight);
    nextPresetButton.setBounds(prevPresetButton.getRight(), top, buttonWidth, buttonHeight);
    presetButton.setBounds(nextPresetButton.getRight(), top, theme.presetButtonWidth, buttonHeight);
    // The field takes the preset button's exact bounds so it replaces it in place, with 4 px of
    // text inset on each side.
    nameEditor.setBounds(presetButton.getBounds());
    nameEditor.setBorder(juce::BorderSize<int>(0, 4, 0, 4));
    nameEditor.applyFontToAllText(nameEditor.getFont().boldened());

    saveButton.setBounds(presetButton.getRight() + groupGap, top, buttonWidth, buttonHeight);
    saveAsButton.setBounds(saveButton.getRight(), top, buttonWidth, buttonHeight);
    deleteButton.setBounds(saveAsButton.getRight(), top, buttonWidth, buttonHeight);
    stateAButton.setBounds(deleteButton.getRight() + groupGap, top, buttonWidth, buttonHeight);
    copyButton.setBounds(stateAButton.getRight(), top, buttonWidth, buttonHeight);
    stateBButton.setBounds(copyButton.getRight(), top, buttonWidth, buttonHeight);
}

// Only clicks on the strip itself arrive here, not clicks on its children, and such a click
// abandons an open name.
void BaseToolBar::mouseDown(const juce::MouseEvent&)
{
    if (nameEditor.isVisible())
        cancelNaming();
}

void BaseToolBar::refreshCpuMeter()
{
    cpuMeter.setLoad(processor.getCpuLoad(), processor.getCpuPeakLoad());
}

// The note is made focusable, first in focus order and triggered by Return. It doesn't take focus
// on click. Clearing first keeps repeated calls from stacking Return shortcuts.
void BaseToolBar::showNotification(const juce::String& text, std::function<void()> onClick)
{
    const int height = Theme::get().toolbarHeight;
    notificationButton.setButtonText(text);
    notificationButton.setWantsKeyboardFocus(true);
    notificationButton.setExplicitFocusOrder(1);
    notificationButton.setMouseClickGrabsKeyboardFocus(false);
    notificationButton.clearShortcuts();
    notificationButton.addShortcut(juce::KeyPress(juce::KeyPress::returnKey));
    notificationButton.onClick = std::move(onClick);
    // Sized to fit its text at toolbar height, ending at the menu button's left edge and spanning
    // the full height. It is placed only here, so resized() never moves it.
    const int width = getLookAndFeel().getTextButtonWidthToFitText(notificationButton, height);
    notificationButton.setBounds(menuButton.getX() - width, 0, width, height);
    notificationButton.setVisible(true);
}

void BaseToolBar::hideNotification()
{
    notificationButton.setVisible(false);
}

void BaseToolBar::startNaming(Naming purpose)
{
    naming = purpose;
    // Rename starts from the current name and a new preset from "New preset"; selecting all after
    // focus lets typing replace it.
    nameEditor.setText(purpose == Naming::rename ? presetsLibrary->currentPreset().name : "New preset", true);
    presetButton.setVisible(false);
    nameEditor.setVisible(true);
    nameEditor.grabKeyboardFocus();
    nameEditor.selectAll();
}

// Only swaps visibility back; the naming purpose stays until the next startNaming().
void BaseToolBar::cancelNaming()
{
    presetButton.setVisible(true);
    nameEditor.setVisible(false);
}

void BaseToolBar::finishNaming()
{
    // Taken before hiding: losing focus cancels naming, which would otherwise race the save.
    const auto name = nameEditor.getText();
    cancelNaming();
    // The purpose chosen by the last startNaming() decides the command; the name is passed exactly
    // as typed.
    if (naming == Naming::rename)
        presetCommands.rename(name);
    else
        presetCommands.saveAsNew(name);
}

void BaseToolBar::save()
{
    // A preset that is not a user preset can't be overwritten, so Save falls back to naming a new
    // one.
    if (presetsLibrary->isUserPreset())
        presetCommands.saveCurrent();
    else
        startNaming(Naming::newPreset);
}

void BaseToolBar::moveTo(std::function<void()> load)
{
    presetCommands.leaveCurrentPresetThen(std::move(load));
}

void BaseToolBar::showState(int slot)
{
    // The buttons are refreshed at once rather than on the editor's next poll.
    presetsLibrary->switchToSlot(slot);
    refreshStateButtons();
}

void BaseToolBar::refreshStateButtons()
{
    const bool onA = presetsLibrary->getCurrentSlot() == PresetsLibrary::slotA;
    // Returns early when the buttons already match, so repeated polling doesn't reset the icon and
    // tooltip each time.
    if (stateAButton.isActive() == onA && stateBButton.isActive() != onA)
        return;
    stateAButton.setActive(onA);
    stateBButton.setActive(!onA);
    copyButton.setIconIndex(onA ? copyAToBIcon : copyBToAIcon);
    const auto& tooltips = Theme::get().toolbarTooltips;
    copyButton.setTooltip(onA ? tooltips.copyAToB : tooltips.copyBToA);
}

// User presets go into a "User" submenu and factory presets are listed flat. The current preset is
// ticked by id, and each item loads through moveTo().
juce::PopupMenu BaseToolBar::createPresetMenu()
{
    const int currentId = presetsLibrary->getCurrentPresetId();
    const auto addPresets = [this, currentId](juce::PopupMenu& menu, const std::vector<PresetsLibrary::Preset>& list) {
        for (const auto& preset : list)
            menu.addItem(preset.name, true, preset.id == currentId, [this, id = preset.id] {
                moveTo([library = presetsLibrary, id] { library->loadPreset(id, true); });
            });
    };

    juce::PopupMenu userMenu;
    addPresets(userMenu, presetsLibrary->getUserList());

    juce::PopupMenu menu;
    menu.setLookAndFeel(&getLookAndFeel());
    menu.addSubMenu("User", userMenu, true);
    menu.addSeparator();
    addPresets(menu, presetsLibrary->getFactoryList());
    menu.addSeparator();
    // Rename is enabled only for a user preset.
    menu.addItem("Rename...", presetsLibrary->isUserPreset(), false, [this] { startNaming(Naming::rename); });
    menu.addItem("Export preset...", [this] { presetCommands.chooseExportFile(); });
    menu.addItem("Import preset...", [this] { presetCommands.chooseImportFile(); });
    menu.addSeparator();
    // Read once when the menu is built; the item sets the opposite of what was ticked.
    const bool asks = presetCommands.asksBeforeLeaving();
    menu.addItem("Ask before leaving a modified preset", true, asks,
                 [this, asks] { presetCommands.setAsksBeforeLeaving(!asks); });
    return menu;
}

juce::PopupMenu BaseToolBar::createMainMenu()
{
    // Each item keeps the callback stored when the menu was built.
    const auto run = [](std::function<void()> callback) {
        return [callback] {
            if (callback)
                callback();
        };
    };

    juce::PopupMenu menu;
    menu.setLookAndFeel(&getLookAndFeel());
    addProductItems(menu);
    // Audio settings are offered only when running as a standalone application.
    if (juce::JUCEApplicationBase::isStandaloneApp()) {
        menu.addItem("Audio Settings", run(onAudioSettings));
        menu.addSeparator();
    }

    menu.addSectionHeader("Interface");
    // Labels truncate: a step of 1.25 shows "125%".
    for (const float step : Theme::get().scaleSteps) {
        // Only an exact step is ticked: after a resizer drag between steps none is.
        menu.addItem(juce::String((int) (step * 100.0f)) + "%", true, step == currentScale,
                     [callback = onScaleChanged, step] {
                         if (callback)
                             callback(step);
                     });
    }
    // Flips the toolbar's own flag before reporting it, so the next menu shows the new state.
    menu.addItem("Show bubbles", true, showBubbles, [this, callback = onShowBubblesChanged] {
        showBubbles = !showBubbles;
        if (callback)
            callback(showBubbles);
    });
    menu.addSeparator();
    // Disabled while a check runs, as set through setUpdateCheckInProgress().
    menu.addItem("Check for updates...", !updateCheckInProgress, false, run(onCheckForUpdates));
    menu.addSeparator();
    menu.addItem("User guide", [] { openUserGuide(); });
    menu.addItem("About", run(onAbout));
    return menu;
}

void BaseToolBar::onPresetClicked()
{
    // Anchored to the preset button, at least as wide as it, and kept to one column even for long
    // lists.
    createPresetMenu().showMenuAsync(juce::PopupMenu::Options()
                                         .withTargetComponent(&presetButton)
                                         .withMinimumWidth(Theme::get().presetButtonWidth)
                                         .withMaximumNumColumns(1));
}

void BaseToolBar::onMenuClicked()
{
    createMainMenu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&menuButton));
}

}  // namespace ZelvoUI
