/*
 * Keeps a folder list as newline-joined full paths under one settings key. Reading stores empty
 * text for a missing key and skips lines that aren't absolute paths. Writing replaces the whole
 * value, and an empty list stores empty text.
 */
#include "ui/editor/library_roots.h"

namespace ZelvoUI::LibraryRoots {

juce::Array<juce::File> read(juce::PropertySet& settings, const juce::String& key)
{
    if (!settings.containsKey(key))
        settings.setValue(key, juce::String());

    juce::Array<juce::File> folders;
    for (const auto& line : juce::StringArray::fromLines(settings.getValue(key)))
        if (juce::File::isAbsolutePath(line))  // the folder editor only ever stores full paths
            folders.add(juce::File(line));
    return folders;
}

void write(juce::PropertySet& settings, const juce::String& key, const juce::Array<juce::File>& folders)
{
    juce::StringArray paths;
    for (const auto& folder : folders)
        paths.add(folder.getFullPathName());
    settings.setValue(key, paths.joinIntoString("\n"));
}

}  // namespace ZelvoUI::LibraryRoots
