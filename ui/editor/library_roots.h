#pragma once
// The model and impulse-response library folders as the settings file keeps them: full paths,
// one per line, under "namLibraryRoots" and "irLibraryRoots".
// Message thread only.
#include <juce_core/juce_core.h>

namespace ZelvoUI::LibraryRoots {

inline constexpr const char* modelKey = "namLibraryRoots";
inline constexpr const char* impulseResponseKey = "irLibraryRoots";

// The folders stored under key, in order, skipping empty lines and any that is not a full path;
// a missing key is first stored as empty text.
juce::Array<juce::File> read(juce::PropertySet& settings, const juce::String& key);
void write(juce::PropertySet& settings, const juce::String& key, const juce::Array<juce::File>& folders);

}  // namespace ZelvoUI::LibraryRoots
