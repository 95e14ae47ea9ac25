#pragma once
// The product's toolbar: the shared toolbar with its CPU meter shown.
// Message thread only.
#include "ui/base_tool_bar.h"

class ToolBar : public ZelvoUI::BaseToolBar {
public:
    explicit ToolBar(BaseAudioProcessor& processor);
};
