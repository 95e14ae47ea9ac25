// Expandable popup menu: which rows show, keyboard handling, the release guard, the posted
// expanded set, and a rendered tree.
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/message_loop.h"
#include "tests/ui/rendering.h"
#include "ui/look/main_look_and_feel.h"
#include "ui/menus/expandable_popup_menu_window.h"

namespace {

using Item = ExpandablePopupMenu::Item;
using MenuWindow = ExpandablePopupMenu::HelperClasses::MenuWindow;

// Only an item given a non-empty id becomes expandable. The static counter runs across every call
// in the test program and is never reset, so item IDs grow through the run: the first call gets 1,
// the next 2, and so on.
Item makeItem(const juce::String& text, int depth, const juce::String& id = {}, std::function<void()> action = {})
{
    static int nextItemId = 1;
    Item item;
    item.text = text;
    item.depth = depth;
    item.id = id;
    item.expandable = id.isNotEmpty();
    item.itemID = nextItemId++;
    item.action = std::move(action);
    return item;
}

// A header sets only its text and flag. Every other field keeps the Item default, including an
// empty id, so a header never expands.
Item makeHeader(const juce::String& text)
{
    Item item;
    item.text = text;
    item.isSectionHeader = true;
    return item;
}

// Each value in rows is an index into items, not a visible row number, and must be in range
// because the vector is indexed without checks.
juce::StringArray textsOfRows(const std::vector<Item>& items, const std::vector<int>& rows)
{
    juce::StringArray texts;
    for (int row : rows)
        texts.add(items[(size_t) row].text);
    return texts;
}

// The chosen array records, in order, the names of the item actions that ran. This lets a test
// tell a choice from a toggle.
struct ExpandablePopupMenuTest : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce;
    ZelvoUI::MainLookAndFeel lookAndFeel;
    juce::StringArray chosen;

    // Amps (Clean (Twin), Lead), an id-less Loose item with a child, then a second section.
    std::vector<Item> tree()
    {
        // The returned action appends the name to chosen and captures this, so a window holding
        // these actions must not outlive the fixture. The names are string literals, so the
        // pointers stay valid.
        const auto choose = [this](const char* name) { return [this, name] { chosen.add(name); }; };
        // Indices matter to the tests: Twin is 3 and Lead is 4. Orphan sits at depth 1 under
        // Loose, which has no id and so can never expand; Orphan therefore never shows.
        return {makeHeader("Library"),
                makeItem("Amps", 0, "amps", choose("Amps")),
                makeItem("Clean", 1, "clean", choose("Clean")),
                makeItem("Twin", 2, {}, choose("Twin")),
                makeItem("Lead", 1, {}, choose("Lead")),
                makeItem("Loose", 0, {}, choose("Loose")),
                makeItem("Orphan", 1, {}, choose("Orphan")),
                makeHeader("Other"),
                makeItem("Cabs", 0, "cabs", choose("Cabs")),
                makeItem("Greenback", 1, {}, choose("Greenback"))};
    }

    // Passing an empty items vector means the standard tree, so this helper cannot open a menu
    // without items. The 220 px minimum width is checked later.
    std::unique_ptr<MenuWindow> openWindow(ExpandablePopupMenu::ExpandedSet expanded = {},
                                           ExpandablePopupMenu::ExpandedCallback callback = {},
                                           std::vector<Item> items = {})
    {
        return std::make_unique<MenuWindow>(items.empty() ? tree() : std::move(items), std::move(expanded),
                                            std::move(callback), juce::PopupMenu::Options().withMinimumWidth(220),
                                            &lookAndFeel, 1.0f);
    }

    // Returns "none" when no row is highlighted, which the code marks with a negative row.
    static juce::String highlightedText(const MenuWindow& window)
    {
        return window.getHighlightedRow() < 0 ? juce::String("none")
                                              : window.itemAtRow(window.getHighlightedRow()).text;
    }

    // Walks visible rows in order and maps each one to its item, so the result matches what the
    // menu shows.
    static juce::StringArray shownTexts(const MenuWindow& window)
    {
        juce::StringArray texts;
        for (int row = 0; row < (int) window.getVisibleRows().size(); ++row)
            texts.add(window.itemAtRow(row).text);
        return texts;
    }
};

TEST_F(ExpandablePopupMenuTest, VisibleRowsFollowTheExpandedSet)
{
    const auto items = tree();
    // Each case pairs an expanded set with the rows expected, in tree order. The order of ids in
    // the set makes no difference: "cabs" before "amps" shows the same rows as the reverse.
    const struct {
        ExpandablePopupMenu::ExpandedSet expanded;
        const char* shown;
    } cases[] = {
        {{}, "Library Amps Loose Other Cabs"},
        {{"amps"}, "Library Amps Clean Lead Loose Other Cabs"},
        {{"amps", "clean"}, "Library Amps Clean Twin Lead Loose Other Cabs"},
        // Collapsing Amps hides Twin too, though Clean stays open underneath.
        {{"clean"}, "Library Amps Loose Other Cabs"},
        // An empty id in the set never opens the id-less Loose item.
        {{""}, "Library Amps Loose Other Cabs"},
        {{"cabs", "amps"}, "Library Amps Clean Lead Loose Other Cabs Greenback"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textsOfRows(items, ExpandablePopupMenu::findVisibleRows(items, c.expanded)).joinIntoString(" "),
                  c.shown);
}

TEST_F(ExpandablePopupMenuTest, CollapsingAndExpandingAgainRestoresOpenChildren)
{
    auto window = openWindow({"amps", "clean"});
    const int heightOpen = window->getHeight();
    // toggle takes a visible row number, found here by the row's text.
    window->toggle(shownTexts(*window).indexOf("Amps"));
    EXPECT_EQ(shownTexts(*window).joinIntoString(" "), "Library Amps Loose Other Cabs");
    // After the collapse, "clean" is still in the expanded set. Expanding Amps again therefore
    // shows Twin, and the height comes back to its first value.
    EXPECT_LT(window->getHeight(), heightOpen) << "the menu shrinks in place";
    window->toggle(shownTexts(*window).indexOf("Amps"));
    EXPECT_EQ(shownTexts(*window).joinIntoString(" "), "Library Amps Clean Twin Lead Loose Other Cabs");
    EXPECT_EQ(window->getHeight(), heightOpen);
    EXPECT_GE(window->getWidth(), 220) << "the options' minimum width";
}

TEST_F(ExpandablePopupMenuTest, KeysMoveExpandCollapseChooseAndDismiss)
{
    auto items = tree();
    // Index 4 of the tree is Lead. Marking it current highlights it when the window opens.
    items[4].current = true;  // Lead
    auto window = openWindow({"amps"}, {}, items);
    ASSERT_EQ(highlightedText(*window), "Lead") << "the current item is highlighted when the menu opens";

    const auto press = [&](int keyCode) { return window->keyPressed(juce::KeyPress(keyCode)); };
    // Left and right that open or close nothing go to the component the menu is attached to;
    // there is none here, so they are not consumed.
    const struct {
        int key;
        bool consumed;
        const char* highlighted;
        const char* shown;
    } steps[] = {
        {juce::KeyPress::downKey, true, "Loose", "Library Amps Clean Lead Loose Other Cabs"},
        {juce::KeyPress::rightKey, false, "Loose", "Library Amps Clean Lead Loose Other Cabs"},  // a leaf
        {juce::KeyPress::downKey, true, "Cabs", "Library Amps Clean Lead Loose Other Cabs"},  // over the header
        {juce::KeyPress::downKey, true, "Amps", "Library Amps Clean Lead Loose Other Cabs"},  // wraps to the top
        {juce::KeyPress::upKey, true, "Cabs", "Library Amps Clean Lead Loose Other Cabs"},  // and back
        {juce::KeyPress::leftKey, false, "Cabs", "Library Amps Clean Lead Loose Other Cabs"},  // already closed
        {juce::KeyPress::rightKey, true, "Cabs", "Library Amps Clean Lead Loose Other Cabs Greenback"},
        {juce::KeyPress::rightKey, false, "Cabs", "Library Amps Clean Lead Loose Other Cabs Greenback"},
        {juce::KeyPress::leftKey, true, "Cabs", "Library Amps Clean Lead Loose Other Cabs"},
        {juce::KeyPress::returnKey, true, "Cabs", "Library Amps Clean Lead Loose Other Cabs Greenback"},
        {juce::KeyPress::spaceKey, true, "Cabs", "Library Amps Clean Lead Loose Other Cabs"},
        {juce::KeyPress::upKey, true, "Loose", "Library Amps Clean Lead Loose Other Cabs"},
        {'a', false, "Loose", "Library Amps Clean Lead Loose Other Cabs"},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(press(step.key), step.consumed) << "key " << step.key;
        EXPECT_EQ(highlightedText(*window), step.highlighted) << "after key " << step.key;
        EXPECT_EQ(shownTexts(*window).joinIntoString(" "), step.shown) << "after key " << step.key;
    }
    // Every consumed key so far only moved the highlight or toggled an item, so no action ran.
    EXPECT_TRUE(chosen.isEmpty()) << "toggling never chooses";

    // Return on a leaf runs its action, clears the highlight and hides the window.
    EXPECT_TRUE(press(juce::KeyPress::returnKey));
    EXPECT_EQ(chosen.joinIntoString(" "), "Loose");
    EXPECT_EQ(highlightedText(*window), "none");
    EXPECT_FALSE(window->isVisible());
}

// After escape, a later return must choose nothing, even though a row was highlighted before the
// dismissal.
TEST_F(ExpandablePopupMenuTest, EscapeDismissesWithoutAChoice)
{
    auto window = openWindow();
    window->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_TRUE(window->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_TRUE(chosen.isEmpty());
    window->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_TRUE(chosen.isEmpty()) << "a dismissed menu chooses nothing afterwards";
}

// The release lambda marks the row as highlighted and sends a mouse-up at its centre, with the
// event and mouse-down times both set to now.
TEST_F(ExpandablePopupMenuTest, ReleaseRightAfterOpeningChoosesNothing)
{
    auto window = openWindow({"amps"});
    const int leadRow = shownTexts(*window).indexOf("Lead");
    const int ampsRow = shownTexts(*window).indexOf("Amps");
    const auto release = [&](int row) {
        window->setHighlightedRow(row);
        const auto position = window->getRowBounds(row).getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent up(juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, window.get(), window.get(), now, position, now, 1, false);
        window->mouseUp(up);
    };

    // A release immediately after construction is ignored. The 260 ms wait carries the later
    // releases past that guard.
    release(leadRow);
    EXPECT_TRUE(chosen.isEmpty()) << "the release of the opening click";
    std::this_thread::sleep_for(std::chrono::milliseconds(260));
    // Releasing over an expandable row toggles it instead of choosing. Amps collapses, so Clean
    // and Lead disappear.
    release(ampsRow);
    EXPECT_EQ(shownTexts(*window).joinIntoString(" "), "Library Amps Loose Other Cabs") << "an expandable row toggles";
    EXPECT_TRUE(chosen.isEmpty());
    // The Loose row is looked up again because collapsing Amps moved it.
    release(shownTexts(*window).indexOf("Loose"));
    EXPECT_EQ(chosen.joinIntoString(" "), "Loose");
}

TEST_F(ExpandablePopupMenuTest, PostsTheFinalExpandedSetAfterClosing)
{
    // The sentinel set tells "never called" apart from a report of an empty set.
    ExpandablePopupMenu::ExpandedSet reported {"never called"};
    auto window = openWindow({"amps"}, [&](const ExpandablePopupMenu::ExpandedSet& ids) { reported = ids; });
    // Starting from {"amps"}, toggling Clean adds "clean" and toggling Cabs adds "cabs". The final
    // set is therefore amps, cabs and clean.
    window->toggle(shownTexts(*window).indexOf("Clean"));
    window->toggle(shownTexts(*window).indexOf("Cabs"));
    // Destroying the window must not call back at once. The report arrives later through the
    // message loop, which the next lines run until reported changes or the limit passes.
    window = nullptr;
    EXPECT_EQ(reported, ExpandablePopupMenu::ExpandedSet {"never called"}) << "not during destruction";
    EXPECT_TRUE(vantrel::test::runMessageLoopUntil(
        [&] { return reported != ExpandablePopupMenu::ExpandedSet {"never called"}; }, 10000))
        << "never posted";
    EXPECT_EQ(reported, (ExpandablePopupMenu::ExpandedSet {"amps", "cabs", "clean"}));
}

TEST_F(ExpandablePopupMenuTest, DrawsTheTreeWithArrowsTickAndHighlight)
{
    auto items = tree();
    // Index 3 is Twin. Opening both amps and clean makes it visible so its tick fill can be
    // sampled.
    items[3].isTicked = true;  // Twin
    auto window = openWindow({"amps", "clean"}, {}, items);
    window->setHighlightedRow(shownTexts(*window).indexOf("Lead"));
    const auto image = vantrel::test::renderComponent(*window);
    vantrel::test::writeTestImage(image, "expandable_popup_menu");

    // The ticked row is filled in its colour, the highlighted one in the highlight fill.
    const auto fillOf = [&](const char* text) {
        const auto row = window->getRowBounds(shownTexts(*window).indexOf(text));
        // The sample is taken 8 px inside the row's right edge at its middle row, past any text,
        // so it reads the row fill.
        return image.getPixelAt(row.getRight() - 8, row.getCentreY());
    };
    EXPECT_EQ(fillOf("Twin"), juce::Colour(0xff1a4a63));
    EXPECT_EQ(fillOf("Lead"), juce::Colour(0xff282828));
    EXPECT_NE(fillOf("Loose"), juce::Colour(0xff282828));
    // An expand arrow left of an expandable row's text, none left of a leaf's.
    const auto arrowArea = [&](const char* text, int depth) {
        const auto row = window->getRowBounds(shownTexts(*window).indexOf(text));
        // Arrows sit 16 px further right per depth level, after a 6 px margin. Depth 0 checks
        // columns 6 to 21, and depth 1 checks 22 to 37.
        return juce::Rectangle<int>(depth * 16 + 6, row.getY(), 16, row.getHeight());
    };
    const auto brightIn = [&](juce::Rectangle<int> area) {
        return !vantrel::test::boundsOfPixels(image.getClippedImage(area), vantrel::test::isBright).isEmpty();
    };
    EXPECT_TRUE(brightIn(arrowArea("Amps", 0)));
    EXPECT_TRUE(brightIn(arrowArea("Clean", 1)));
    EXPECT_FALSE(brightIn(arrowArea("Loose", 0)));
}

TEST_F(ExpandablePopupMenuTest, TheCurrentRowBrightensOnlyUnderThePointer)
{
    auto items = tree();
    // Twin is both ticked and current, so it starts highlighted yet shows the plain ticked fill.
    items[3].isTicked = true;  // Twin, the owner's current choice, highlighted at opening
    items[3].current = true;
    auto window = openWindow({"amps", "clean"}, {}, items);
    const int twin = shownTexts(*window).indexOf("Twin");
    ASSERT_EQ(window->getHighlightedRow(), twin);
    const auto fillOfTwin = [&] {
        const auto row = window->getRowBounds(twin);
        return vantrel::test::renderComponent(*window).getPixelAt(row.getRight() - 8, row.getCentreY());
    };
    const juce::Colour ticked(0xff1a4a63);

    EXPECT_EQ(fillOfTwin(), ticked) << "at opening the pointer is elsewhere";
    window->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    // Down then up returns the keyboard highlight to Twin without any pointer involvement.
    window->keyPressed(juce::KeyPress(juce::KeyPress::upKey));
    ASSERT_EQ(window->getHighlightedRow(), twin);
    EXPECT_EQ(fillOfTwin(), ticked) << "nor does the keyboard move the pointer";
    // setHighlightedRow on the row already highlighted still changes its fill to the ticked colour
    // brightened by 0.2. This call marks the row as under the pointer, which neither opening nor
    // arrow keys do. The release lambda above relies on the same call.
    window->setHighlightedRow(twin);
    EXPECT_EQ(fillOfTwin(), ticked.brighter(0.2f)) << "under the pointer";
    vantrel::test::writeTestImage(vantrel::test::renderComponent(*window), "expandable_popup_menu_pointer_on_current");
}

}  // namespace
