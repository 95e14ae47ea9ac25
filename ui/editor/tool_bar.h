#pragma once
// The product's toolbar: the shared toolbar with the items that open a model or cabinet file
// from anywhere, and the model options, at the top of its main menu.
// Message thread only.
#include <functional>

#include "ui/editor/base_tool_bar.h"
#include "ui/editor/model_menu.h"

class ToolBar : public ZelvoUI::BaseToolBar {
public:
    using ZelvoUI::BaseToolBar::BaseToolBar;

    std::function<void()> onOpenModelFile;
    std::function<void()> onOpenCabinetFile;
    // The processor's model options, shown as the menu's "Model" section when set.
    ModelSettings* modelSettings = nullptr;

protected:
    void addProductItems(juce::PopupMenu& menu) override
    {
        // Each item keeps the callback stored when the menu was built.
        for (const auto& [text, callback] :
             {std::pair {"Open model file...", onOpenModelFile}, std::pair {"Open cabinet file...", onOpenCabinetFile}})
            menu.addItem(text, [callback = callback] {
                if (callback)
                    callback();
            });
        menu.addSeparator();
        if (modelSettings != nullptr) {
            addModelSection(menu, *modelSettings);
            menu.addSeparator();
        }
    }
};
