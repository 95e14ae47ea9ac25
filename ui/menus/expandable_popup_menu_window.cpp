/*
 * Runs the expandable menu's window: a modal, always-on-top desktop component that paints its
 * visible rows itself and lays them out again whenever an item opens or closes. A row is a
 * position in visibleRows, while rowTops, rowHeights and idealRowWidths are indexed by item, so
 * cached sizes survive a toggle. Each mouse source gets a MouseSourceState that reacts to mouse
 * events and also runs its own timer; it drives highlighting, scroll zones and choosing on
 * release. Every window registers itself in a static list, so a pointer over any open menu is not
 * taken as a click elsewhere. The destructor unregisters the window and posts the final expanded
 * set.
 */
#include "ui/menus/expandable_popup_menu_window.h"

#include <algorithm>

#include "ui/look/theme.h"

using MenuWindow = ExpandablePopupMenu::HelperClasses::MenuWindow;
using MouseSourceState = ExpandablePopupMenu::HelperClasses::MouseSourceState;

// Exposes one row to accessibility clients: its text, enabled and ticked states, and a press.
class ExpandablePopupMenu::HelperClasses::RowAccessibilityHandler : public juce::AccessibilityHandler {
public:
    // The press action captures the row index. updateLayout rebuilds every row component after a
    // toggle, so each handler's index matches the layout it was made for.
    RowAccessibilityHandler(juce::Component& rowComponent, MenuWindow& window, int row)
        : juce::AccessibilityHandler(
              rowComponent, juce::AccessibilityRole::menuItem,
              juce::AccessibilityActions().addAction(juce::AccessibilityActionType::press,
                                                     [&window, row] { window.activateRow(row); })),
          item(window.itemAtRow(row))
    { }

    juce::String getTitle() const override { return item.text; }

    juce::AccessibleState getCurrentState() const override
    {
        auto state = juce::AccessibilityHandler::getCurrentState();
        if (item.isTicked)
            state = state.withCheckable().withChecked();
        return state;
    }

private:
    const Item& item;
};

// An invisible child over one row, so accessibility clients find the rows in the window.
class ExpandablePopupMenu::HelperClasses::RowComponent : public juce::Component {
public:
    RowComponent(MenuWindow& owner, int rowIndex)
        : window(owner),
          row(rowIndex)
    {
        // Clicks pass through to the window, whose mouse handlers map positions to rows
        // themselves.
        setInterceptsMouseClicks(false, false);
        setEnabled(window.itemAtRow(row).isEnabled);
        setTitle(window.itemAtRow(row).text);
    }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return std::make_unique<RowAccessibilityHandler>(*this, window, row);
    }

private:
    MenuWindow& window;
    const int row;
};

namespace {

// Left indent per depth level, used both when measuring a row's width and when placing its arrow
// and text.
constexpr int depthIndent = 16;
constexpr int rowWidthAllowance = 26;  // arrow column and margins beyond the text
// Room kept free inside the display's user area; the window's width and height are capped at the
// available size minus this.
constexpr int screenMargin = 24;
// A release this soon after opening chooses nothing, so the press that opened the menu cannot also
// pick the row under it.
constexpr juce::uint32 releaseGuardMs = 250;
// How long after the last highlight change a pointer at rest may take the row beneath it.
constexpr juce::uint32 settleMs = 350;
// How long the pointer may stay outside while no component has keyboard focus before the menu
// closes.
constexpr juce::uint32 outsideUnfocusedMs = 10;
// Pixels per unit of wheel deltaY, negated when applied: a delta of 0.1 scrolls 24 pixels toward
// the top.
constexpr float wheelScrollPixels = 240.0f;
// Each scroll step in a zone is 4 percent larger than the last, up to four times the first row's
// height. After 10 steps the factor is about 1.48, and it reaches the cap after 36.
constexpr float scrollAcceleration = 1.04f;
constexpr float fastestScrollFactor = 4.0f;

// Each window adds itself in its constructor and removes itself in its destructor.
std::vector<MenuWindow*>& openMenuWindows()
{
    static std::vector<MenuWindow*> windows;
    return windows;
}

// The screen point is converted into each window's local space, so each window's scale is taken
// into account. Hidden windows, such as one already dismissed, never count.
bool isOverAnyOpenMenu(juce::Point<float> screenPosition)
{
    const auto& windows = openMenuWindows();
    return std::any_of(windows.begin(), windows.end(), [screenPosition](MenuWindow* window) {
        return window->isShowing() &&
               window->getLocalBounds().contains(window->getLocalPoint(nullptr, screenPosition).roundToInt());
    });
}

}  // namespace

MenuWindow::MenuWindow(std::vector<Item> itemsToShow, ExpandedSet expandedIds, ExpandedCallback callback,
                       const juce::PopupMenu::Options& menuOptions, juce::LookAndFeel* lookAndFeel, float menuScale)
    : expandedCallback(std::move(callback)),
      options(menuOptions),
      items(std::move(itemsToShow)),
      expanded(std::move(expandedIds)),
      rowHeights(items.size(), 0),
      rowTops(items.size(), 0),
      idealRowWidths(items.size(), -1),
      openingTime(juce::Time::getMillisecondCounter())
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setAlwaysOnTop(true);
    if (lookAndFeel != nullptr)
        setLookAndFeel(lookAndFeel);

    auto* target = options.getTargetComponent();
    // The target's own scale times the menu's: a menu opened from a component at 1.5 with a menu
    // scale of 1.25 draws at 1.875.
    windowScale =
        (target != nullptr ? juce::Component::getApproximateScaleFactorForComponent(target) : 1.0f) * menuScale;
    const auto targetScreenArea = target != nullptr ? target->getScreenBounds() : options.getTargetScreenArea();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(targetScreenArea);
    // Without a display (headless), any size fits.
    const auto screenArea = display != nullptr ? display->userArea : juce::Rectangle<int>(0, 0, 1 << 16, 1 << 16);
    // Screen rectangles are divided by the scale so that layout works in the window's unscaled
    // units; rounding outward keeps the whole target covered. For example, a 1920-wide display at
    // scale 2 gives 960 units.
    targetArea = (targetScreenArea.toFloat() / windowScale).getSmallestIntegerContainer();
    availableArea = (screenArea.toFloat() / windowScale).getSmallestIntegerContainer();

    openMenuWindows().push_back(this);

    visibleRows = ExpandablePopupMenu::findVisibleRows(items, expanded);
    measureRows();
    // An explicit initial item ID wins, and the search stops at its first match. Otherwise the
    // loop runs on, so the last visible row marked current is taken. Items under a closed parent
    // are never found, and -1 leaves nothing highlighted.
    int initialRow = -1;
    for (int row = 0; row < (int) visibleRows.size(); ++row) {
        const auto& item = itemAtRow(row);
        if (options.getInitiallySelectedItemId() != 0) {
            if (item.itemID == options.getInitiallySelectedItemId()) {
                initialRow = row;
                break;
            }
        } else if (item.current) {
            initialRow = row;
        }
    }
    // Layout must come first, because setHighlightedRow scrolls the row into view using the row
    // bounds and needsToScroll that layout sets.
    updateLayout();
    setHighlightedRow(initialRow, HighlightSource::opening);
}

MenuWindow::~MenuWindow()
{
    auto& windows = openMenuWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    // Trackers hold a reference to this window and run their own timers, so they are destroyed
    // before anything else.
    mouseSourceStates.clear();
    rowComponents.clear();
    setLookAndFeel(nullptr);
    // The callback and the set are copied into the posted call because the window is gone when it
    // runs. Toggles made while the menu was open are reported even when nothing was chosen.
    if (expandedCallback)
        juce::MessageManager::callAsync([callback = expandedCallback, ids = expanded] { callback(ids); });
}

void MenuWindow::show(juce::ModalComponentManager::Callback* completionCallback)
{
    const int flags = juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses |
                      getLookAndFeel().getMenuWindowFlags();
    addToDesktop(flags);
    setVisible(true);
    // Modal without blocking: input elsewhere arrives at inputAttemptWhenModal, and the completion
    // callback, which owns this window, is told when dismiss exits the modal state.
    enterModalState(false, completionCallback, false);
    toFront(false);
    // A tracker is made for every existing mouse source at once, so each source is followed before
    // the window gets any mouse event of its own.
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        trackerFor(source);
}

void MenuWindow::dismiss(int chosenRow, bool byClickElsewhere)
{
    // A second close path, such as the key handler, a tracker or the posted click-elsewhere, does
    // nothing once the menu is closed.
    if (dismissed)
        return;
    dismissed = true;
    dismissedByClickElsewhere = byClickElsewhere;
    // An out-of-range row, such as the -1 passed by Escape and by outside clicks, closes the menu
    // without a choice, and 0 becomes the modal result.
    const bool hasChoice = chosenRow >= 0 && chosenRow < (int) visibleRows.size();
    const Item chosen = hasChoice ? itemAtRow(chosenRow) : Item {};
    setHighlightedRow(-1);
    exitModalState(hasChoice ? chosen.itemID : 0);
    setVisible(false);
    if (hasChoice && chosen.action)
        chosen.action();
}

void MenuWindow::activateRow(int row)
{
    if (!canBeHighlighted(row))
        return;
    // Expandable items never close the menu; they only open or close in place.
    if (itemAtRow(row).expandable)
        toggle(row);
    else
        dismiss(row, false);
}

void MenuWindow::toggle(int row)
{
    if (row < 0 || row >= (int) visibleRows.size())
        return;
    const int itemIndex = visibleRows[(size_t) row];
    // The highlight is remembered by item index because row positions shift when children appear
    // or vanish. A highlighted row 5 below an item at row 2 that gains three children becomes row
    // 8.
    const int highlightedItem = highlightedRow >= 0 ? visibleRows[(size_t) highlightedRow] : -1;
    const auto& id = items[(size_t) itemIndex].id;
    // erase returns the number of entries removed, so an id that was absent gets inserted, and one
    // call flips the state.
    if (!expanded.erase(id))
        expanded.insert(id);

    visibleRows = ExpandablePopupMenu::findVisibleRows(items, expanded);
    // Only items that have just become visible get measured; earlier sizes stay cached.
    measureRows();
    const auto stillShown = std::find(visibleRows.begin(), visibleRows.end(), highlightedItem);
    highlightedRow = stillShown != visibleRows.end() ? (int) (stillShown - visibleRows.begin()) : -1;
    updateLayout();
}

void MenuWindow::setHighlightedRow(int row, HighlightSource source)
{
    const bool sourceChanged = source != highlightSource;
    highlightSource = source;
    if (row == highlightedRow) {
        // The pointer reaching the row highlighted at opening brightens it.
        if (sourceChanged)
            repaint();
        return;
    }
    highlightedRow = row;
    // This time feeds the settle rule in MouseSourceState::highlightUnderPointer.
    lastHighlightTime = juce::Time::getMillisecondCounter();
    keepHighlightInView();
    // Moves accessibility focus to the row so that screen readers follow the highlight. Row
    // components exist only after the first layout.
    if (row >= 0 && row < (int) rowComponents.size())
        if (auto* handler = rowComponents[(size_t) row]->getAccessibilityHandler())
            handler->grabFocus();
    repaint();
}

juce::Rectangle<int> MenuWindow::getRowBounds(int row) const
{
    // The row is not checked; callers pass one in range. The top is the item's cached top minus
    // the scroll offset, so rows scrolled above the window get negative y.
    const int itemIndex = visibleRows[(size_t) row];
    const int border = getLookAndFeel().getPopupMenuBorderSizeWithOptions(options);
    return {border, rowTops[(size_t) itemIndex] - scrollOffset, getWidth() - 2 * border,
            rowHeights[(size_t) itemIndex]};
}

int MenuWindow::rowAt(juce::Point<int> position) const
{
    if (!getLocalBounds().contains(position) || visibleRows.empty())
        return -1;
    // upper_bound needs rowTops to rise along visibleRows, which updateLayout ensures by assigning
    // tops in order. With tops 4, 24 and 44, heights of 20 and contentY 30, the search lands on 44
    // and row 1 is returned. A point in the bottom border fails the final check and gives -1.
    const int contentY = position.y + scrollOffset;
    // The first row whose top lies below the point, then one back.
    const auto after = std::upper_bound(visibleRows.begin(), visibleRows.end(), contentY,
                                        [this](int y, int itemIndex) { return y < rowTops[(size_t) itemIndex]; });
    if (after == visibleRows.begin())
        return -1;
    const int row = (int) (after - visibleRows.begin()) - 1;
    const int itemIndex = visibleRows[(size_t) row];
    return contentY < rowTops[(size_t) itemIndex] + rowHeights[(size_t) itemIndex] ? row : -1;
}

bool MenuWindow::canBeHighlighted(int row) const
{
    if (row < 0 || row >= (int) visibleRows.size())
        return false;
    const auto& item = itemAtRow(row);
    // An item ID of 0 is never highlightable, in line with a modal result of 0 meaning no choice.
    return item.isEnabled && item.itemID != 0 && !item.isSectionHeader && !item.isSeparator &&
           (item.customComponent == nullptr || item.customComponent->isTriggeredAutomatically());
}

void MenuWindow::scrollBy(int pixels)
{
    // The offset is clamped to the range 0 to content height minus window height: content of 900
    // in a 600-pixel window allows offsets 0 to 300.
    const int maximum = std::max(0, contentHeight - getHeight());
    const int offset = juce::jlimit(0, maximum, scrollOffset + pixels);
    if (offset == scrollOffset)
        return;
    scrollOffset = offset;
    // Row components move with the content, so the bounds seen by accessibility clients follow the
    // scroll.
    for (size_t row = 0; row < rowComponents.size(); ++row)
        rowComponents[row]->setBounds(getRowBounds((int) row));
    repaint();
}

int MenuWindow::scrollZoneAt(juce::Point<int> position) const
{
    if (!needsToScroll || !getLocalBounds().contains(position))
        return 0;
    // The top zone counts only when there is content above and the bottom zone only when there is
    // content below. The result is -1, 1 or 0.
    if (position.y < scrollZoneHeight && scrollOffset > 0)
        return -1;
    if (position.y >= getHeight() - scrollZoneHeight && scrollOffset < contentHeight - getHeight())
        return 1;
    return 0;
}

void MenuWindow::measureRows()
{
    auto& lookAndFeel = getLookAndFeel();
    for (int itemIndex : visibleRows) {
        // An ideal width of -1 means the item is not yet measured.
        if (idealRowWidths[(size_t) itemIndex] >= 0)
            continue;
        const auto& item = items[(size_t) itemIndex];
        int width = 0, height = 0;
        if (item.isSectionHeader) {
            // Section headers get a standard height of -1, and separators get the menu's standard
            // height.
            lookAndFeel.getIdealPopupMenuItemSizeWithOptions(item.text, false, -1, width, height, options);
        } else if (item.isSeparator) {
            lookAndFeel.getIdealPopupMenuItemSizeWithOptions({}, true, options.getStandardItemHeight(), width, height,
                                                             options);
        } else {
            const auto shortcut = shortcutTextOf(item);
            // The shortcut is joined on so that the measured width leaves room for it; it is drawn
            // right-aligned in paintRow.
            const auto text = shortcut.isEmpty() ? item.text : item.text + "   " + shortcut;
            lookAndFeel.getIdealPopupMenuItemSizeWithOptions(text, false, options.getStandardItemHeight(), width,
                                                             height, options);
            // Only ordinary rows get the indent and allowance: 100 pixels of text at depth 2 gives
            // 100 + 32 + 26 = 158.
            width += item.depth * depthIndent + rowWidthAllowance;
        }
        idealRowWidths[(size_t) itemIndex] = width;
        // The height is at least 1, so no visible row collapses to nothing.
        rowHeights[(size_t) itemIndex] = std::max(1, height);
    }
}

void MenuWindow::updateLayout()
{
    const int border = getLookAndFeel().getPopupMenuBorderSizeWithOptions(options);
    int top = border, widest = 0;
    for (int itemIndex : visibleRows) {
        rowTops[(size_t) itemIndex] = top;
        top += rowHeights[(size_t) itemIndex];
        widest = std::max(widest, idealRowWidths[(size_t) itemIndex]);
    }
    contentHeight = top + border;

    // The widest row plus borders, at least the options' minimum width, and never more than the
    // available width minus the margin.
    const int width =
        std::min(std::max(widest + 2 * border, options.getMinimumWidth()), availableArea.getWidth() - screenMargin);
    const int height = std::min(contentHeight, availableArea.getHeight() - screenMargin);
    needsToScroll = contentHeight > height;

    // Below the target, or above it when there is more room there.
    int y = targetArea.getBottom();
    // The menu flips above only when it would overflow below and there is strictly more room
    // above. With an available area from 0 to 1000, a target from 800 to 830 and a height of 400,
    // below would end at 1230 and the room above is 800 against 170, so y becomes 400.
    if (y + height > availableArea.getBottom() &&
        targetArea.getY() - availableArea.getY() > availableArea.getBottom() - targetArea.getBottom())
        y = targetArea.getY() - height;
    const auto bounds = juce::Rectangle<int>(targetArea.getX(), y, width, height).constrainedWithin(availableArea);
    setBounds(bounds);
    // The offset is clamped again because the content may have shrunk after a toggle.
    scrollOffset = juce::jlimit(0, std::max(0, contentHeight - height), scrollOffset);

    // Row components are rebuilt on every layout because row indices change when items open or
    // close.
    rowComponents.clear();
    for (int row = 0; row < (int) visibleRows.size(); ++row) {
        rowComponents.push_back(std::make_unique<RowComponent>(*this, row));
        rowComponents.back()->setBounds(getRowBounds(row));
        addAndMakeVisible(*rowComponents.back());
    }
    keepHighlightInView();
    repaint();
}

void MenuWindow::keepHighlightInView()
{
    if (highlightedRow < 0 || !needsToScroll)
        return;
    const auto row = getRowBounds(highlightedRow);
    // The top scroll zone only takes space once the menu is scrolled down; the bottom zone is
    // always kept clear.
    const int visibleTop = scrollOffset > 0 ? scrollZoneHeight : 0;
    const int visibleBottom = getHeight() - scrollZoneHeight;
    if (row.getY() < visibleTop)
        scrollBy(row.getY() - visibleTop);
    else if (row.getBottom() > visibleBottom)
        scrollBy(row.getBottom() - visibleBottom);
}

void MenuWindow::stepHighlight(int direction)
{
    const int count = (int) visibleRows.size();
    // With nothing highlighted, Down starts from -1 and lands on row 0, and Up starts from count
    // and lands on the last row.
    int row = highlightedRow < 0 && direction < 0 ? count : highlightedRow;
    for (int step = 0; step < count; ++step) {
        // The double modulo keeps the result non-negative, since C++ % can be negative. Each row
        // is tried at most once, and with no rows the loop never runs, so % never divides by zero.
        row = ((row + direction) % count + count) % count;
        if (canBeHighlighted(row)) {
            setHighlightedRow(row, HighlightSource::keyboard);
            return;
        }
    }
}

bool MenuWindow::keyPressed(const juce::KeyPress& key)
{
    const bool onExpandable = canBeHighlighted(highlightedRow) && itemAtRow(highlightedRow).expandable;
    const bool isOpen = onExpandable && expanded.count(itemAtRow(highlightedRow).id) > 0;
    if (key.isKeyCode(juce::KeyPress::downKey)) {
        stepHighlight(1);
    } else if (key.isKeyCode(juce::KeyPress::upKey)) {
        stepHighlight(-1);
    } else if (key.isKeyCode(juce::KeyPress::rightKey) || key.isKeyCode(juce::KeyPress::leftKey)) {
        const bool opens = key.isKeyCode(juce::KeyPress::rightKey);
        // Right opens a closed expandable row and Left closes an open one. Any other Left or Right
        // is offered to the target component, and its answer is returned.
        if (onExpandable && isOpen != opens) {
            toggle(highlightedRow);
        } else {
            auto* target = options.getTargetComponent();
            return target != nullptr && target->keyPressed(key);
        }
    } else if (key.isKeyCode(juce::KeyPress::returnKey) || key.isKeyCode(juce::KeyPress::spaceKey)) {
        // activateRow ignores -1, so Return with nothing highlighted does nothing.
        activateRow(highlightedRow);
    } else if (key.isKeyCode(juce::KeyPress::escapeKey)) {
        dismiss(-1, false);
    } else {
        return false;
    }
    return true;
}

juce::String MenuWindow::shortcutTextOf(const Item& item) const
{
    // An explicit description wins. Otherwise the keys that the command manager maps to the item's
    // ID are listed, separated by commas.
    if (item.shortcutKeyDescription.isNotEmpty() || item.commandManager == nullptr || item.itemID == 0)
        return item.shortcutKeyDescription;
    juce::StringArray descriptions;
    for (const auto& key : item.commandManager->getKeyMappings()->getKeyPressesAssignedToCommand(item.itemID)) {
        auto description = key.getTextDescriptionWithIcons();
        if (description.length() == 1 && description[0] < 128)
            description = "shortcut: '" + description + "'";
        descriptions.add(description);
    }
    return descriptions.joinIntoString(", ");
}

void MenuWindow::paint(juce::Graphics& g)
{
    getLookAndFeel().drawPopupMenuBackgroundWithOptions(g, getWidth(), getHeight(), options);
    // Rows outside the area being repainted are skipped.
    for (int row = 0; row < (int) visibleRows.size(); ++row)
        if (g.clipRegionIntersects(getRowBounds(row)))
            paintRow(g, row);
}

void MenuWindow::paintRow(juce::Graphics& g, int row)
{
    const auto& theme = ZelvoUI::Theme::get();
    auto& lookAndFeel = getLookAndFeel();
    const auto& item = itemAtRow(row);
    const auto area = getRowBounds(row);
    if (item.isSectionHeader) {
        lookAndFeel.drawPopupMenuSectionHeaderWithOptions(g, area, item.text, options);
        return;
    }
    if (item.isSeparator) {
        lookAndFeel.drawPopupMenuItemWithOptions(g, area, false, item, options);
        return;
    }

    const int x = area.getX(), y = area.getY(), w = area.getWidth();
    const int innerHeight = std::max(0, area.getHeight() - 2);
    const int indent = item.depth * depthIndent;
    const bool highlighted = row == highlightedRow;
    if (highlighted || item.isTicked) {
        // The fill is inset 3 pixels on each side, and its width drops to zero when the row is 6
        // pixels wide or less.
        const juce::Rectangle<float> fill((float) (x + 3), (float) (y + 1), (float) (w - 2 <= 4 ? 0 : w - 6),
                                          (float) innerHeight);
        const bool underPointer = highlighted && highlightSource == HighlightSource::pointer;
        // A ticked row brightens when the pointer highlights it; other highlighted rows use the
        // plain highlight fill.
        const auto tickedColour = underPointer ? theme.tickedRowColour.brighter(0.2f) : theme.tickedRowColour;
        g.setColour(item.isTicked ? tickedColour : theme.highlightFillColour);
        g.fillRoundedRectangle(fill, 4.0f);
        if (highlighted) {
            g.setColour(theme.outlineColour);
            g.drawRoundedRectangle(fill, 4.0f, 1.0f);
        }
    }

    auto font = lookAndFeel.getPopupMenuFont();
    // The font is capped at the inner height divided by 1.3: an inner height of 20 allows 15.4
    // pixels.
    if (font.getHeight() > (float) innerHeight / 1.3f)
        font.setHeight((float) innerHeight / 1.3f);
    // Highlighted or ticked rows use the full text colour, expandable rows the dim one and leaves
    // the leaf colour.
    auto textColour = highlighted || item.isTicked ? theme.textColour
                      : item.expandable            ? theme.dimTextColour
                                                   : theme.leafTextColour;
    if (!item.isEnabled)
        textColour = textColour.withMultipliedAlpha(0.5f);
    const auto arrowColour = highlighted ? theme.textColour : theme.crossColour;

    if (item.expandable) {
        // The arrow is at least 6 pixels across and is centred 14 pixels past the indent.
        const float size = std::max(0.45f * font.getHeight(), 6.0f);
        const float cx = (float) (x + indent + 14), cy = (float) (y + 1 + innerHeight / 2);
        juce::Path arrow;
        // An open item shows a downward triangle and a closed one a rightward triangle.
        if (expanded.count(item.id) > 0)
            arrow.addTriangle(cx - 0.5f * size, cy - 0.4f * size, cx + 0.5f * size, cy - 0.4f * size, cx,
                              cy + 0.6f * size);
        else
            arrow.addTriangle(cx - 0.4f * size, cy - 0.5f * size, cx - 0.4f * size, cy + 0.5f * size, cx + 0.6f * size,
                              cy);
        g.setColour(arrowColour);
        g.fillPath(arrow);
    }

    // Text starts 20 pixels past the indent. With w of 200 and an indent of 16, the width is 200 -
    // 2 - 16 - 19 - 3 = 160.
    const juce::Rectangle<int> textArea(x + indent + 20, y + 1, std::max(0, std::max(0, w - 2) - indent - 19 - 3),
                                        innerHeight);
    g.setFont(font);
    g.setColour(textColour);
    g.drawFittedText(item.text, textArea, juce::Justification::centredLeft, 1);
    const auto shortcut = shortcutTextOf(item);
    if (shortcut.isNotEmpty()) {
        // The shortcut shares the text area but is drawn right-aligned, at 75 percent of the font
        // height and in the arrow colour.
        g.setFont(font.withHeight(font.getHeight() * 0.75f).withHorizontalScale(0.95f));
        g.setColour(arrowColour);
        g.drawText(shortcut, textArea, juce::Justification::centredRight, true);
    }
}

void MenuWindow::paintOverChildren(juce::Graphics& g)
{
    // The arrows are drawn over the row components, and only on sides with content left to scroll
    // to.
    if (!needsToScroll)
        return;
    auto& lookAndFeel = getLookAndFeel();
    if (scrollOffset > 0)
        lookAndFeel.drawPopupMenuUpDownArrowWithOptions(g, getWidth(), scrollZoneHeight, true, options);
    if (scrollOffset < contentHeight - getHeight()) {
        juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(0, getHeight() - scrollZoneHeight);
        lookAndFeel.drawPopupMenuUpDownArrowWithOptions(g, getWidth(), scrollZoneHeight, false, options);
    }
}

void MenuWindow::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    scrollBy(-juce::roundToInt(wheelScrollPixels * wheel.deltaY));
}

void MenuWindow::mouseDown(const juce::MouseEvent& event)
{
    trackerFor(event.source).buttonPressed();
}

void MenuWindow::mouseUp(const juce::MouseEvent& event)
{
    trackerFor(event.source).buttonReleased(event.getPosition());
}

void MenuWindow::mouseMove(const juce::MouseEvent& event)
{
    trackerFor(event.source).update();
}

void MenuWindow::mouseDrag(const juce::MouseEvent& event)
{
    trackerFor(event.source).update();
}

void MenuWindow::inputAttemptWhenModal()
{
    // A click elsewhere closes the menu; later, so that a click on the button that opened it
    // does not open it again straight away.
    if (!isOverAnyOpenMenu(juce::Desktop::getInstance().getMainMouseSource().getScreenPosition()))
        triggerAsyncUpdate();
}

void MenuWindow::handleAsyncUpdate()
{
    dismiss(-1, true);
}

float MenuWindow::getDesktopScaleFactor() const
{
    return windowScale * juce::Desktop::getInstance().getGlobalScaleFactor();
}

std::unique_ptr<juce::AccessibilityHandler> MenuWindow::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler>(*this, juce::AccessibilityRole::popupMenu);
}

// A linear search; a tracker is made the first time a source is seen and lasts until the window is
// destroyed.
MouseSourceState& MenuWindow::trackerFor(const juce::MouseInputSource& source)
{
    for (auto& state : mouseSourceStates)
        if (state->getSource() == source)
            return *state;
    mouseSourceStates.push_back(std::make_unique<MouseSourceState>(*this, source));
    return *mouseSourceStates.back();
}

MouseSourceState::MouseSourceState(MenuWindow& owner, juce::MouseInputSource mouseSource)
    : window(owner),
      source(mouseSource)
{
    // The timer runs from construction until the tracker is destroyed with the window.
    startTimer(pollingInterval);
}

void MouseSourceState::update()
{
    // A dismissed window is hidden, so later events and timer ticks do nothing.
    if (!window.isShowing())
        return;
    const auto now = juce::Time::getMillisecondCounter();
    const auto position = window.getLocalPoint(nullptr, source.getScreenPosition()).roundToInt();
    const bool over = window.getLocalBounds().contains(position);
    if (over)
        window.setHovered();

    // Another application took the focus and the pointer went elsewhere.
    if (!over && juce::Component::getCurrentlyFocusedComponent() == nullptr) {
        // An outsideSince of 0 means the pointer is not yet outside. The menu closes once the
        // pointer has stayed outside for more than 10 ms.
        if (outsideSince == 0)
            outsideSince = now;
        else if (now - outsideSince > outsideUnfocusedMs) {
            window.dismiss(-1, false);
            return;
        }
    } else {
        outsideSince = 0;
    }

    const bool down = source.isDragging();
    // A release noticed here, because isDragging is now false after being true, is handled like a
    // mouseUp; buttonWasDown keeps the last state seen.
    if (buttonWasDown && !down) {
        buttonReleased(position);
        return;
    }
    buttonWasDown = down;

    highlightUnderPointer(position, now);
    // Scroll zones only act while the pointer is over the window; anywhere else resets the
    // acceleration.
    scrollInZone(over ? window.scrollZoneAt(position) : 0, now);
}

void MouseSourceState::buttonReleased(juce::Point<int> position)
{
    buttonWasDown = false;
    const auto now = juce::Time::getMillisecondCounter();
    if (window.getLocalBounds().contains(position)) {
        // The release of the click that opened the menu chooses nothing.
        if (now - window.getOpeningTime() < releaseGuardMs || window.scrollZoneAt(position) != 0)
            return;
        const int row = window.rowAt(position);
        // Only a release on the row that is already highlighted activates it, so a release on a
        // header, separator or disabled row does nothing.
        if (row >= 0 && row == window.getHighlightedRow())
            window.activateRow(row);
    } else if (window.hasBeenHovered() && !isOverAnyOpenMenu(source.getScreenPosition())) {
        window.dismiss(-1, false);
    }
}

void MouseSourceState::highlightUnderPointer(juce::Point<int> position, juce::uint32 now)
{
    // Moves of 2 pixels or less count as rest, so jitter does not steal the highlight.
    const bool moved = position.getDistanceFrom(lastPosition) > 2;
    if (moved)
        lastPosition = position;
    // A pointer at rest over content that scrolled beneath it takes the row after a while,
    // unless the keyboard has moved the highlight since the pointer last moved.
    const bool settled = !window.wasHighlightedByKeyboard() && now - window.getLastHighlightTime() >= settleMs;
    if (!moved && !settled)
        return;
    const int row = window.rowAt(position);
    // A row that cannot be highlighted clears the highlight.
    if (row >= 0)
        window.setHighlightedRow(window.canBeHighlighted(row) ? row : -1);
    else if (moved && window.hasBeenHovered())
        window.setHighlightedRow(-1);
}

void MouseSourceState::scrollInZone(int zone, juce::uint32 now)
{
    if (zone == 0) {
        // Leaving a zone resets the acceleration.
        scrollFactor = 1.0f;
        return;
    }
    // At most one step per polling interval, since both mouse events and timer ticks call update.
    if (now - lastScrollTime < (juce::uint32) pollingInterval || window.getVisibleRows().empty())
        return;
    lastScrollTime = now;
    const int firstRowHeight = window.getRowBounds(0).getHeight();
    // Each step is the first visible row's height times the factor: a 20-pixel row at factor 1.48
    // scrolls 30 pixels.
    window.scrollBy(zone * juce::roundToInt((float) firstRowHeight * scrollFactor));
    scrollFactor = std::min(fastestScrollFactor, scrollFactor * scrollAcceleration);
}
