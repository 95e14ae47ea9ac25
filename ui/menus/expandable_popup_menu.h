#pragma once
// A popup menu whose items form a tree: an item with children opens and closes in place
// (the menu grows or shrinks) instead of opening a sub-menu. The owner builds the items,
// says which are open, and learns which were left open after the menu has closed.
// Message thread only; building and showing allocate.
#include <functional>
#include <set>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

class ExpandablePopupMenu {
public:
    // The framework's item (sub-menus and custom components play no part) with its place in
    // the tree.
    struct Item : juce::PopupMenu::Item {
        int depth = 0;  // 0 for top-level items, the parent's depth + 1 for children
        juce::String id;  // identifies an item that can have children; empty for leaves
        juce::String parentId;  // id of the parent item, for owners that look up ancestors
        bool expandable = false;  // has children and shows an expand arrow
        bool current = false;  // the owner's current choice, highlighted when the menu opens
    };

    using ExpandedSet = std::set<juce::String>;
    using ExpandedCallback = std::function<void(const ExpandedSet&)>;

    struct HelperClasses;

    void addItem(Item item);
    void setItems(std::vector<Item> newItems);

    void setExpanded(ExpandedSet ids) { expanded = std::move(ids); }
    const ExpandedSet& getExpanded() const { return expanded; }
    // Receives the final expanded set, posted to the message thread once the menu has gone.
    void setExpandedCallback(ExpandedCallback callback) { expandedCallback = std::move(callback); }
    void setLookAndFeel(juce::LookAndFeel* lookAndFeelToUse) { lookAndFeel = lookAndFeelToUse; }
    // Values of 0 or below count as 1.
    void setScale(float newScale) { scale = newScale > 0.0f ? newScale : 1.0f; }

    // Opens the menu as a modal window and returns at once; nothing happens without items.
    // A chosen item's action runs after the window has hidden.
    void showMenuAsync(const juce::PopupMenu::Options& options);

    // Indices of the items shown for this expanded set, top to bottom: a child shows when the
    // last item one level up shows and is expanded; section headers always show.
    static std::vector<int> findVisibleRows(const std::vector<Item>& items, const ExpandedSet& expanded);

private:
    ExpandedCallback expandedCallback;
    std::vector<Item> items;
    juce::WeakReference<juce::LookAndFeel> lookAndFeel;
    ExpandedSet expanded;
    float scale = 1.0f;
};
