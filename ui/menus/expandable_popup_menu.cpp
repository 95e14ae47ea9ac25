#include "ui/menus/expandable_popup_menu.h"

#include "ui/menus/expandable_popup_menu_window.h"

namespace {

// Owns the menu window while it is modal; deletes it when the menu has closed and hands the
// keyboard focus back unless a click elsewhere closed the menu.
class ExpandablePopupMenuCompletionCallback : public juce::ModalComponentManager::Callback {
public:
    explicit ExpandablePopupMenuCompletionCallback(
        std::unique_ptr<ExpandablePopupMenu::HelperClasses::MenuWindow> menuWindow)
        : window(std::move(menuWindow)),
          previouslyFocused(juce::Component::getCurrentlyFocusedComponent())
    { }

    void modalStateFinished(int) override
    {
        const bool giveFocusBack = !window->wasDismissedByClickElsewhere();
        window = nullptr;
        if (giveFocusBack && previouslyFocused != nullptr && previouslyFocused->isShowing())
            previouslyFocused->grabKeyboardFocus();
    }

private:
    std::unique_ptr<ExpandablePopupMenu::HelperClasses::MenuWindow> window;
    juce::Component::SafePointer<juce::Component> previouslyFocused;
};

}  // namespace

void ExpandablePopupMenu::addItem(Item item)
{
    items.push_back(std::move(item));
}

void ExpandablePopupMenu::setItems(std::vector<Item> newItems)
{
    items = std::move(newItems);
}

void ExpandablePopupMenu::showMenuAsync(const juce::PopupMenu::Options& options)
{
    if (items.empty())
        return;
    auto window = std::make_unique<HelperClasses::MenuWindow>(items, expanded, expandedCallback, options,
                                                              lookAndFeel.get(), scale);
    auto& shown = *window;
    shown.show(new ExpandablePopupMenuCompletionCallback(std::move(window)));
}

std::vector<int> ExpandablePopupMenu::findVisibleRows(const std::vector<Item>& items, const ExpandedSet& expanded)
{
    // The last item seen at each depth; deeper entries are dropped when a shallower item
    // comes, so a child never finds a stale parent.
    struct Seen {
        bool shown;
        const juce::String* id;
    };
    std::vector<Seen> lastAtDepth;
    std::vector<int> rows;
    for (int index = 0; index < (int) items.size(); ++index) {
        const auto& item = items[(size_t) index];
        if (item.isSectionHeader) {
            rows.push_back(index);
            lastAtDepth.clear();
            continue;
        }
        const int depth = std::max(0, item.depth);
        bool shown = depth == 0;
        if (depth > 0 && (int) lastAtDepth.size() >= depth) {
            const auto& parent = lastAtDepth[(size_t) depth - 1];
            shown = parent.shown && parent.id->isNotEmpty() && expanded.count(*parent.id) > 0;
        }
        if (shown)
            rows.push_back(index);
        lastAtDepth.resize((size_t) depth + 1, Seen {false, &item.id});
        lastAtDepth[(size_t) depth] = {shown, &item.id};
    }
    return rows;
}
