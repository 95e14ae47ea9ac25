/*
 * Builds the shared toolbar and makes its CPU meter visible.
 */
#include "ui/tool_bar.h"

ToolBar::ToolBar(BaseAudioProcessor& processor)
    : ZelvoUI::BaseToolBar(processor)
{
    setCpuMeterVisible(true);
}
