// The main menu's "Model" section: its header and three switches, ticked as the options stand,
// each flipping its option and remembering it as the player's choice.
#include "ui/editor/model_menu.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Collects the menu's top-level items in order, including the section header. The iterator is
// built without its recursive flag, so the contents of submenus are not listed.
std::vector<juce::PopupMenu::Item> itemsOf(const juce::PopupMenu& menu)
{
    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        items.push_back(it.getItem());
    return items;
}

}  // namespace

TEST(ModelMenu, SwitchesFlipTheirOptionAndAreRemembered)
{
    juce::PropertySet settings;
    ModelOptions delivered;
    // Each option set passed to the callback is captured so it can be compared with the change the
    // switch should have made.
    ModelSettings modelSettings(settings, [&](const ModelOptions& options) { delivered = options; });

    juce::PopupMenu menu;
    addModelSection(menu, modelSettings);
    auto items = itemsOf(menu);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[0].isSectionHeader);
    EXPECT_EQ(items[0].text, "Model");
    // Each row pairs a label with a pointer to the ModelOptions member that switch should flip, so
    // one loop can check all three.
    const struct {
        const char* text;
        bool ModelOptions::*option;
    } switches[] = {{"Match model sample rate", &ModelOptions::matchSampleRate},
                    {"Normalise loudness", &ModelOptions::normaliseLoudness},
                    {"Calibrate input level", &ModelOptions::calibrateInput}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i + 1].text, switches[i].text);
        EXPECT_FALSE(items[i + 1].isTicked) << switches[i].text;
    }

    // The options build up from one pass to the next. The first pass expects only matchSampleRate,
    // the second adds normaliseLoudness, and the third has all three set. A fresh menu is built on
    // each pass so its actions act on the current options.
    for (const auto& entry : switches) {
        ModelOptions expected = modelSettings.getOptions();
        expected.*entry.option = true;
        juce::PopupMenu current;
        addModelSection(current, modelSettings);
        for (const auto& item : itemsOf(current))
            if (item.text == entry.text)
                item.action();
        EXPECT_EQ(delivered, expected) << entry.text;
        // A second ModelSettings over the same property set must read the choice back, which shows
        // it was stored and not only delivered.
        EXPECT_EQ(ModelSettings(settings, [](const ModelOptions&) {}).getOptions(), expected)
            << entry.text << " is not remembered";
    }
    juce::PopupMenu allOn;
    addModelSection(allOn, modelSettings);
    // By now every switch is ticked, while the header stays unticked.
    for (const auto& item : itemsOf(allOn))
        EXPECT_EQ(item.isTicked, !item.isSectionHeader) << item.text;
}
