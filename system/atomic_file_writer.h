#pragma once

#include <juce_core/juce_core.h>

namespace ZelvoSystem {

// Replaces a file's content so that readers see either the old or the new text, never a
// truncated mix: the text goes to a hidden temporary file in the same folder, is synced to
// disk, and is then renamed over the target only when every byte was written. A process killed mid-write leaves the old file
// intact (and at worst a stray ".tmp" file beside it).
// Any thread; does file I/O, so never call it from the audio thread.
bool writeFileAtomically(const juce::File& target, const juce::String& text);

}  // namespace ZelvoSystem
