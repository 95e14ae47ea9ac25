#include "ui/look/theme.h"

namespace ZelvoUI {

Theme& Theme::get()
{
    // A function-local static is built exactly once even when first readers race.
    static Theme theme;
    return theme;
}

juce::Colour Theme::iconColour(const IconState& state, juce::Colour restColour) const
{
    if (!state.enabled)
        return restColour.withAlpha(0.3f);
    if (state.down)
        return selectionColour;
    if (state.highlighted)
        return crossHighlightColour;
    if (state.active)
        return stateColour;
    return restColour;
}

}  // namespace ZelvoUI
