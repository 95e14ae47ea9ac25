#pragma once
// The product's toolbar: the shared toolbar as it stands.
// Message thread only.
#include "ui/editor/base_tool_bar.h"

class ToolBar : public ZelvoUI::BaseToolBar {
public:
    using ZelvoUI::BaseToolBar::BaseToolBar;
};
