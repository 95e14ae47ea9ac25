/*
 * Adds the "Model" section with one ticked item per ModelOptions flag, each reached through a
 * pointer to member so all three items share one callback.
 */
#include "ui/editor/model_menu.h"

#include <array>

void addModelSection(juce::PopupMenu& menu, ModelSettings& settings)
{
    struct Item {
        const char* text;
        bool ModelOptions::*option;
    };
    constexpr std::array<Item, 3> items {{
        {"Match model sample rate", &ModelOptions::matchSampleRate},
        {"Normalise loudness", &ModelOptions::normaliseLoudness},
        {"Calibrate input level", &ModelOptions::calibrateInput},
    }};

    menu.addSectionHeader("Model");
    const ModelOptions& current = settings.getOptions();
    for (const Item& item : items)
        menu.addItem(item.text, true, current.*item.option, [&settings, option = item.option] {
            ModelOptions changed = settings.getOptions();
            changed.*option = !(changed.*option);
            settings.setAndRemember(changed);
        });
}
