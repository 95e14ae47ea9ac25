#pragma once
// The window of an open expandable popup menu: lays out the visible rows, draws them, follows
// each pointer with a polling tracker, takes the menu keys, and exposes its rows to
// accessibility clients. It is modal from show() until dismissed and is deleted by its
// completion callback. Message thread only; opening, expanding and collapsing allocate.
#include <memory>
#include <vector>

#include "ui/menus/expandable_popup_menu.h"

struct ExpandablePopupMenu::HelperClasses {
    class MenuWindow;
    class MouseSourceState;
    class RowAccessibilityHandler;
    class RowComponent;
};

class ExpandablePopupMenu::HelperClasses::MenuWindow : public juce::Component, private juce::AsyncUpdater {
public:
    MenuWindow(std::vector<Item> items, ExpandedSet expanded, ExpandedCallback expandedCallback,
               const juce::PopupMenu::Options& options, juce::LookAndFeel* lookAndFeel, float menuScale);
    ~MenuWindow() override;

    // Puts the window on the desktop and makes it modal; the callback owns it from then on.
    void show(juce::ModalComponentManager::Callback* completionCallback);

    // Hides the window and ends its modal state with the row's item id (0 for none), then runs
    // the chosen item's action.
    void dismiss(int chosenRow, bool byClickElsewhere);
    bool wasDismissedByClickElsewhere() const { return dismissedByClickElsewhere; }

    // Opens the row's item when collapsed, closes it when expanded.
    void toggle(int row);
    // Toggles an expandable row, chooses any other row that can be highlighted.
    void activateRow(int row);
    // Who moved the highlight: only the pointer's highlight brightens a ticked row, since the
    // one given at opening or by the keyboard lies wherever the pointer is not.
    enum class HighlightSource { pointer, keyboard, opening };
    void setHighlightedRow(int row, HighlightSource source = HighlightSource::pointer);
    int getHighlightedRow() const { return highlightedRow; }
    const std::vector<int>& getVisibleRows() const { return visibleRows; }
    const Item& itemAtRow(int row) const { return items[(size_t) visibleRows[(size_t) row]]; }
    juce::Rectangle<int> getRowBounds(int row) const;
    // -1 when the point (window coordinates) is over no row.
    int rowAt(juce::Point<int> position) const;
    bool canBeHighlighted(int row) const;
    void scrollBy(int pixels);
    // Which of the top and bottom scroll zones the point lies in: -1 top, 1 bottom, 0 neither.
    int scrollZoneAt(juce::Point<int> position) const;
    juce::uint32 getOpeningTime() const { return openingTime; }
    // The time of the last highlight change and whether the keyboard made it.
    juce::uint32 getLastHighlightTime() const { return lastHighlightTime; }
    bool wasHighlightedByKeyboard() const { return highlightSource == HighlightSource::keyboard; }
    bool hasBeenHovered() const { return hovered; }
    void setHovered() { hovered = true; }

    bool keyPressed(const juce::KeyPress& key) override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void inputAttemptWhenModal() override;
    float getDesktopScaleFactor() const override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    static constexpr int scrollZoneHeight = 24;

private:
    void handleAsyncUpdate() override;
    void updateLayout();
    void measureRows();
    void keepHighlightInView();
    void stepHighlight(int direction);
    juce::String shortcutTextOf(const Item& item) const;
    void paintRow(juce::Graphics& g, int row);
    MouseSourceState& trackerFor(const juce::MouseInputSource& source);

    ExpandedCallback expandedCallback;
    juce::PopupMenu::Options options;
    std::vector<Item> items;
    ExpandedSet expanded;
    std::vector<int> visibleRows;
    std::vector<int> rowHeights;  // per item
    std::vector<int> rowTops;  // per item, content coordinates; valid for visible rows
    std::vector<int> idealRowWidths;  // per item, -1 until measured
    int highlightedRow = -1;
    int scrollOffset = 0;
    int contentHeight = 0;
    bool needsToScroll = false;
    float windowScale = 1.0f;
    juce::uint32 openingTime = 0;
    juce::uint32 lastHighlightTime = 0;
    HighlightSource highlightSource = HighlightSource::opening;
    bool hovered = false;
    bool dismissed = false;
    bool dismissedByClickElsewhere = false;
    juce::Rectangle<int> targetArea;  // window units
    juce::Rectangle<int> availableArea;  // window units
    std::vector<std::unique_ptr<MouseSourceState>> mouseSourceStates;
    std::vector<std::unique_ptr<RowComponent>> rowComponents;  // one per visible row, for accessibility

    JUCE_DECLARE_WEAK_REFERENCEABLE(MenuWindow)
    JUCE_DECLARE_NON_COPYABLE(MenuWindow)
};

// Follows one pointer while the window shows: highlight under the pointer, scroll zones,
// choosing on release, and dismissal when the pointer leaves an unfocused application.
class ExpandablePopupMenu::HelperClasses::MouseSourceState : private juce::Timer {
public:
    MouseSourceState(MenuWindow& window, juce::MouseInputSource source);

    const juce::MouseInputSource& getSource() const { return source; }
    // Reacts to the pointer now; the timer calls it every 20 ms.
    void update();
    void buttonPressed() { buttonWasDown = true; }
    void buttonReleased(juce::Point<int> position);

    static constexpr int pollingInterval = 20;

private:
    void timerCallback() override { update(); }
    void highlightUnderPointer(juce::Point<int> position, juce::uint32 now);
    void scrollInZone(int zone, juce::uint32 now);

    MenuWindow& window;
    juce::MouseInputSource source;
    juce::Point<int> lastPosition {-100000, -100000};
    juce::uint32 lastScrollTime = 0;
    juce::uint32 outsideSince = 0;
    float scrollFactor = 1.0f;
    bool buttonWasDown = false;
};
