// The toolbar: its layout, the preset name and which preset buttons work, naming a new preset,
// the A/B marks and the name they show, deleting, and the items of the preset and main menus.
#include <gtest/gtest.h>

#include "processor/parameter_table.h"
#include "tests/ui/editor/editor_fixture.h"
#include "tests/ui/rendering.h"
#include "ui/controls/tool_bar_button.h"
#include "ui/editor/tool_bar.h"
#include "ui/look/theme.h"

namespace {

// Fixture: a toolbar over the fixture's processor and its preset library. Message boxes are never
// shown: each is recorded as "title: message" and its answer callback is kept, so a test answers
// by calling answerToLastMessage with a button index, 0 declining and 1 confirming in the cases
// below.
struct ToolBarTest : vantrel::test::EditorFixture {
    ZelvoUI::MainLookAndFeel lookAndFeel;
    ToolBar toolBar {processor};
    PresetsLibrary& library = processor.getPresetsLibrary();

    juce::StringArray presetMessages;
    // Holds the answer callback of the latest message; each new message replaces it.
    std::function<void(int)> answerToLastMessage;

    ToolBarTest()
    {
        toolBar.onPresetMessage = [this](const juce::MessageBoxOptions& options, std::function<void(int)> answer) {
            presetMessages.add(options.getTitle() + ": " + options.getMessage());
            answerToLastMessage = std::move(answer);
        };
        toolBar.setLookAndFeel(&lookAndFeel);
        toolBar.setBounds(0, 0, 800, 24);
    }
    ~ToolBarTest() override { toolBar.setLookAndFeel(nullptr); }

    // Looks up a direct child by component ID and casts it to the requested type.
    template <typename Type = juce::Component> Type& child(const char* id)
    {
        auto* found = dynamic_cast<Type*>(toolBar.findChildWithID(id));
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }

    // The preset button shows the current preset's name, with " *" appended while its state
    // differs from what was loaded or saved.
    juce::String presetText() { return child<juce::Button>("preset").getButtonText(); }
    // triggerClick posts the click asynchronously, so messages are delivered before the test looks
    // at the result.
    void click(const char* id)
    {
        child<juce::Button>(id).triggerClick();
        deliverMessages();
    }
    // Sets bass, then stores the whole parameter state as a new user preset without loading it,
    // and returns its id.
    int addPreset(const juce::String& name, float bass)
    {
        setPlain(ParameterIds::bass, bass);
        return library.addUserPreset(name, processor.getParameterTree()->copyState(), processor.getPresetExtraData())
            .id;
    }
    // Reads the preset file back from disk as JSON, so a test checks what was actually written.
    double storedBass(const juce::String& name)
    {
        return (double) juce::JSON::parse(
            library.getPresetsFolder().getChildFile(name + ".preset"))[ParameterIds::bass];
    }
    juce::TextEditor& nameEditor() { return child<juce::TextEditor>("presetName"); }

    // The text editor reports Return and Escape asynchronously.
    void pressInNameEditor(int key)
    {
        nameEditor().keyPressed(juce::KeyPress(key));
        deliverMessages();
    }

    // Every item of a menu in order, with sub-menus flattened after their own item.
    static std::vector<juce::PopupMenu::Item> items(const juce::PopupMenu& menu)
    {
        std::vector<juce::PopupMenu::Item> found;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
            found.push_back(it.getItem());
            // The recursion collects nested menus at any depth.
            if (it.getItem().subMenu != nullptr)
                for (auto& item : items(*it.getItem().subMenu))
                    found.push_back(std::move(item));
        }
        return found;
    }

    // Returns the first item with exactly this text, or null.
    static const juce::PopupMenu::Item* find(const std::vector<juce::PopupMenu::Item>& list, const juce::String& text)
    {
        for (const auto& item : list)
            if (item.text == text)
                return &item;
        return nullptr;
    }
};

TEST_F(ToolBarTest, LaysOutAcrossTheEditorWidth)
{
    // The name editor shares the preset button's bounds and takes its place while naming; groups
    // are set apart by 8-pixel gaps, as after the delete button, which ends at 316 + 22 = 338,
    // before stateA at 346, and the menu button ends at the 800-pixel edge.
    const std::pair<const char*, juce::Rectangle<int>> expected[] = {
        {"previous", {0, 1, 22, 22}},     {"next", {22, 1, 22, 22}},      {"preset", {44, 1, 220, 22}},
        {"presetName", {44, 1, 220, 22}}, {"save", {272, 1, 22, 22}},     {"saveAs", {294, 1, 22, 22}},
        {"delete", {316, 1, 22, 22}},     {"stateA", {346, 1, 22, 22}},   {"copy", {368, 1, 22, 22}},
        {"stateB", {390, 1, 22, 22}},     {"cpuMeter", {738, 6, 32, 12}}, {"menu", {778, 1, 22, 22}},
        {"tuner", {420, 1, 22, 22}},
    };
    for (const auto& [id, bounds] : expected)
        EXPECT_EQ(child(id).getBounds(), bounds) << id;
    EXPECT_TRUE(child("cpuMeter").isVisible());
    vantrel::test::writeTestImage(vantrel::test::renderComponent(toolBar), "toolbar");
}

TEST_F(ToolBarTest, PresetNameMarksChangesAndSaveDeleteWorkOnlyOnUserPresets)
{
    // The default preset cannot be saved over or deleted; only Save As works on it.
    EXPECT_EQ(presetText(), "default");
    EXPECT_FALSE(child<juce::Button>("save").isEnabled());
    EXPECT_FALSE(child<juce::Button>("delete").isEnabled());
    EXPECT_TRUE(child<juce::Button>("saveAs").isEnabled());

    setPlain(ParameterIds::bass, 5.0f);
    EXPECT_EQ(presetText(), "default *");

    // Adding a preset does not make it current; it is loaded explicitly, after which Save and
    // Delete turn on.
    const int id = library.addUserPreset("Crunch", processor.getParameterTree()->copyState(), {}).id;
    library.loadPreset(id, true);
    EXPECT_EQ(presetText(), "Crunch");
    EXPECT_TRUE(child<juce::Button>("save").isEnabled());
    EXPECT_TRUE(child<juce::Button>("delete").isEnabled());

    setPlain(ParameterIds::treble, -3.0f);
    EXPECT_EQ(presetText(), "Crunch *");
    child<juce::Button>("save").triggerClick();
    vantrel::test::EditorFixture::deliverMessages();
    EXPECT_EQ(presetText(), "Crunch") << "saving clears the mark";

    // Id 0 brings back the default here, and Save turns off again.
    library.loadPreset(0, true);
    EXPECT_EQ(presetText(), "default");
    EXPECT_FALSE(child<juce::Button>("save").isEnabled());
}

TEST_F(ToolBarTest, NamingANewPresetCreatesAndLoadsItEvenWithAnEmptyName)
{
    // Save As hides the preset button behind the name editor, which is prefilled with "New
    // preset".
    auto& presetButton = child("preset");
    child<juce::Button>("saveAs").triggerClick();
    deliverMessages();
    EXPECT_TRUE(nameEditor().isVisible());
    EXPECT_FALSE(presetButton.isVisible());
    EXPECT_EQ(nameEditor().getText(), "New preset");

    pressInNameEditor(juce::KeyPress::escapeKey);
    EXPECT_FALSE(nameEditor().isVisible());
    EXPECT_TRUE(presetButton.isVisible());
    EXPECT_TRUE(library.getUserList().empty()) << "Escape saves nothing";

    child<juce::Button>("saveAs").triggerClick();
    deliverMessages();
    ASSERT_TRUE(nameEditor().isVisible());
    // Even with the text cleared, Return creates a user preset, loads it and shows its empty name.
    nameEditor().setText({});
    pressInNameEditor(juce::KeyPress::returnKey);
    EXPECT_FALSE(nameEditor().isVisible());
    ASSERT_EQ(library.getUserList().size(), 1u);
    EXPECT_EQ(library.getUserList().front().name, "");
    EXPECT_TRUE(library.isUserPreset());
    EXPECT_EQ(presetText(), "");
}

TEST_F(ToolBarTest, AFailedSaveKeepsTheMarkAndSaysSo)
{
    library.loadPreset(library.addUserPreset("Crunch", processor.getParameterTree()->copyState(), {}).id, true);
    setPlain(ParameterIds::treble, -3.0f);
    const auto file = library.getPresetsFolder().getChildFile("Crunch.preset");
    ASSERT_TRUE(file.deleteFile());
    ASSERT_TRUE(file.createDirectory()) << "a folder in the file's place makes the write fail";

    // After the failing write the modified mark stays, and exactly one message reports the
    // failure.
    child<juce::Button>("save").triggerClick();
    deliverMessages();
    EXPECT_EQ(presetText(), "Crunch *");
    ASSERT_EQ(presetMessages.size(), 1);
    EXPECT_TRUE(presetMessages[0].contains("could not be written"));
}

TEST_F(ToolBarTest, SaveAsATakenNameAsksBeforeReplacingIt)
{
    addPreset("a/b", 1.0f);
    // Both the stored name and "ab" count as taken, so the clash check matches more than the exact
    // text; declining with 0 leaves the single preset in place.
    for (const char* name : {"ab", "a/b"}) {
        click("saveAs");
        nameEditor().setText(name);
        pressInNameEditor(juce::KeyPress::returnKey);
        ASSERT_EQ(presetMessages.size(), 1) << name;
        EXPECT_TRUE(presetMessages[0].startsWith("Replace preset?")) << presetMessages[0];
        presetMessages.clear();
        answerToLastMessage(0);
        EXPECT_EQ(library.getUserList().size(), 1u) << name;
    }
}

TEST_F(ToolBarTest, AnABSwitchShowsThePresetTheStateCameFrom)
{
    // Trace: Clean is loaded in A, then B is chosen and Lead is loaded into it, and A shows Clean
    // again. Editing A, then going to B and back, keeps A's mark, and Save writes bass 3 into
    // Clean while Lead keeps 2.
    const int clean = addPreset("Clean", 1.0f);
    const int lead = addPreset("Lead", 2.0f);
    library.loadPreset(clean, true);
    click("stateB");
    library.loadPreset(lead, true);
    click("stateA");
    EXPECT_EQ(presetText(), "Clean") << "A holds Clean's sound";

    setPlain(ParameterIds::bass, 3.0f);
    click("stateB");
    EXPECT_EQ(presetText(), "Lead");
    click("stateA");
    EXPECT_EQ(presetText(), "Clean *");
    click("save");
    EXPECT_NEAR(storedBass("Clean"), 3.0, 1e-4) << "Save writes the preset the toolbar shows";
    EXPECT_NEAR(storedBass("Lead"), 2.0, 1e-4);
}

TEST_F(ToolBarTest, DeletingShowsThePresetThatIsNowCurrent)
{
    addPreset("Clean", 1.0f);
    library.loadPreset(addPreset("Lead", 2.0f), true);

    // Answer 0 cancels and 1 deletes; deleting the last user preset falls back to the default,
    // still marked, with Save and Delete off.
    click("delete");
    ASSERT_EQ(presetMessages.size(), 1);
    EXPECT_EQ(presetMessages[0], "Warning: Permanently delete preset\nLead ?");
    answerToLastMessage(0);
    EXPECT_EQ(library.getUserList().size(), 2u) << "Cancel keeps it";

    click("delete");
    answerToLastMessage(1);
    EXPECT_EQ(presetText(), "Clean *") << "the preceding preset, marked: Lead's sound still plays";
    EXPECT_TRUE(child<juce::Button>("save").isEnabled());
    EXPECT_TRUE(child<juce::Button>("delete").isEnabled());

    click("delete");
    answerToLastMessage(1);
    EXPECT_EQ(presetText(), "default *");
    EXPECT_FALSE(child<juce::Button>("save").isEnabled());
    EXPECT_FALSE(child<juce::Button>("delete").isEnabled());
    EXPECT_TRUE(library.getUserList().empty());
}

TEST_F(ToolBarTest, StateButtonsMarkTheShownStateAndTurnTheCopyArrow)
{
    // State A is current at the start; the copy button's tooltip names the direction of the copy,
    // from the shown slot to the other.
    auto& stateA = child<ZelvoUI::ToolBarButton>("stateA");
    auto& stateB = child<ZelvoUI::ToolBarButton>("stateB");
    auto& copy = child<juce::Button>("copy");
    EXPECT_TRUE(stateA.isActive());
    EXPECT_FALSE(stateB.isActive());
    EXPECT_EQ(copy.getTooltip(), "Copy A to B");

    // triggerClick is asynchronous, so messages are delivered before the slot is checked.
    stateB.triggerClick();
    deliverMessages();
    EXPECT_EQ(library.getCurrentSlot(), PresetsLibrary::slotB);
    EXPECT_FALSE(stateA.isActive());
    EXPECT_TRUE(stateB.isActive());
    EXPECT_EQ(copy.getTooltip(), "Copy B to A");

    stateA.triggerClick();
    deliverMessages();
    EXPECT_EQ(library.getCurrentSlot(), PresetsLibrary::slotA);
    EXPECT_TRUE(stateA.isActive());
    EXPECT_EQ(copy.getTooltip(), "Copy A to B");
}

TEST_F(ToolBarTest, PresetMenuListsUserPresetsByNameAndTicksTheCurrentOne)
{
    // Both presets hold the same state, so only their names tell them apart.
    const auto state = processor.getParameterTree()->copyState();
    library.addUserPreset("Lead", state, {});
    const int clean = library.addUserPreset("clean", state, {}).id;

    auto menu = items(toolBar.createPresetMenu());
    juce::StringArray texts;
    for (const auto& item : menu)
        texts.add(item.isSeparator ? "-" : item.text);
    // User presets are sorted ignoring case: "clean" comes before "Lead" even though it was added
    // later and a lower-case c sorts after a capital L by character code.
    EXPECT_EQ(texts.joinIntoString("|"), "User|clean|Lead|-|default|-|Rename...|Export preset...|Import preset...|-|"
                                         "Ask before leaving a modified preset");
    EXPECT_TRUE(find(menu, "default")->isTicked);
    EXPECT_FALSE(find(menu, "Rename...")->isEnabled) << "the default keeps its name";
    EXPECT_FALSE(find(menu, "Ask before leaving a modified preset")->isTicked) << "off until the user asks";

    // Item actions run directly; the menu is rebuilt afterwards because the items are copies taken
    // when the menu was built.
    find(menu, "clean")->action();
    EXPECT_EQ(library.getCurrentPresetId(), clean);
    EXPECT_EQ(presetText(), "clean");
    menu = items(toolBar.createPresetMenu());
    EXPECT_TRUE(find(menu, "clean")->isTicked);
    EXPECT_FALSE(find(menu, "default")->isTicked);

    // Rename opens the name editor with the current name; Return renames the preset, and its file
    // takes the new name.
    find(menu, "Rename...")->action();
    ASSERT_TRUE(nameEditor().isVisible());
    EXPECT_EQ(nameEditor().getText(), "clean");
    nameEditor().setText("Crunch");
    pressInNameEditor(juce::KeyPress::returnKey);
    EXPECT_EQ(presetText(), "Crunch");
    EXPECT_TRUE(library.getPresetsFolder().getChildFile("Crunch.preset").existsAsFile());

    // With asking switched on, a modified preset makes the next arrow post a question; while it is
    // unanswered, the preset stays current and marked.
    find(menu, "Ask before leaving a modified preset")->action();
    EXPECT_TRUE(find(items(toolBar.createPresetMenu()), "Ask before leaving a modified preset")->isTicked);
    setPlain(ParameterIds::bass, 4.0f);
    click("next");
    EXPECT_EQ(presetMessages.size(), 1) << "the arrows ask before leaving";
    EXPECT_EQ(presetText(), "Crunch *");
}

TEST_F(ToolBarTest, MainMenuTicksOnlyAnExactScaleAndReportsItsChoices)
{
    // Each callback records what the menu reports, so the test can check every action.
    float chosenScale = 0.0f;
    bool bubbles = false, checked = false, about = false;
    juce::StringArray opened;
    toolBar.onOpenModelFile = [&] { opened.add("model"); };
    toolBar.onOpenCabinetFile = [&] { opened.add("cabinet"); };
    toolBar.onScaleChanged = [&](float scale) { chosenScale = scale; };
    toolBar.onShowBubblesChanged = [&](bool show) { bubbles = show; };
    toolBar.onCheckForUpdates = [&] { checked = true; };
    toolBar.onAbout = [&] { about = true; };

    // Only a scale equal to one of the steps is ticked: 1.25 ticks "125%" and nothing else.
    toolBar.setCurrentScale(1.25f);
    auto menu = items(toolBar.createMainMenu());
    // Outside the standalone program the menu starts with opening files, then the interface section.
    ASSERT_GE(menu.size(), 4u);
    EXPECT_EQ(menu[0].text, "Open model file...");
    EXPECT_EQ(menu[1].text, "Open cabinet file...");
    EXPECT_TRUE(menu[2].isSeparator);
    EXPECT_TRUE(menu[3].isSectionHeader);
    EXPECT_EQ(menu[3].text, "Interface");
    menu[0].action();
    menu[1].action();
    EXPECT_EQ(opened, juce::StringArray({"model", "cabinet"}));
    juce::StringArray ticked;
    for (const auto& item : menu)
        if (item.isTicked)
            ticked.add(item.text);
    EXPECT_EQ(ticked, juce::StringArray({"125%"}));
    for (const char* text : {"75%", "100%", "150%", "175%", "200%", "Show bubbles", "User guide", "About"})
        EXPECT_NE(find(menu, text), nullptr) << text;

    find(menu, "125%")->action();
    // 1.25 is exact in binary, so an exact comparison holds.
    EXPECT_EQ(chosenScale, 1.25f);
    // Show bubbles reports true here, and the menu built later shows it ticked.
    find(menu, "Show bubbles")->action();
    EXPECT_TRUE(bubbles);
    find(menu, "Check for updates...")->action();
    EXPECT_TRUE(checked);
    find(menu, "About")->action();
    EXPECT_TRUE(about);

    // Between steps, as after a resizer drag: nothing ticked. A running check disables its entry.
    toolBar.setCurrentScale(1.3f);
    toolBar.setUpdateCheckInProgress(true);
    menu = items(toolBar.createMainMenu());
    // 1.3 lies between 125% and 150%, so no percentage item may be ticked.
    for (const auto& item : menu)
        EXPECT_FALSE(item.isTicked && item.text.endsWith("%")) << item.text;
    EXPECT_TRUE(find(menu, "Show bubbles")->isTicked) << "the bubbles choice was inverted";
    EXPECT_FALSE(find(menu, "Check for updates...")->isEnabled);
}

}  // namespace
