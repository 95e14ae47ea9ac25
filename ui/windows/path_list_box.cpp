#include "ui/windows/path_list_box.h"

#include "ui/look/theme.h"

PathListBox::PathListBox()
    : juce::ListBox({}, nullptr)
{
    setOutlineThickness(0);
}

void PathListBox::paint(juce::Graphics& g)
{
    juce::ListBox::paint(g);
    g.setColour(ZelvoUI::Theme::get().listBackgroundColour);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 6.0f);
}

void PathListBox::paintOverChildren(juce::Graphics&)
{
    // No outline and no focus mark: the rounded field is the frame.
}
