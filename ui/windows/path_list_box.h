#pragma once
// The list of a folder list editor: rows on a dark rounded field, without outline or focus
// mark. Message thread only.
#include <juce_gui_basics/juce_gui_basics.h>

class PathListBox : public juce::ListBox {
public:
    PathListBox();
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
};
