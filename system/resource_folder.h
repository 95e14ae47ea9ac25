#pragma once
// Where the files installed beside the program live (the user guide, the factory sounds):
// share/Vantrel beside the binary's bin/ folder when installed, build/share/Vantrel when run
// from the build tree, or an unpacked folder named after the product.
// Any thread; reads the file system.
#include <juce_core/juce_core.h>

namespace ZelvoSystem {

// The folder that holds `wanted` (a file or folder name) for the binary at `binary`, a program
// or a plug-in: the nearest folder above the binary whose name contains the product name when
// that holds it, else the first share/Vantrel that does in the binary's folder's parent or any
// folder above it. When none holds it, the first folder of that walk (the file-system root
// when no folder above carries the product name).
juce::File findResourceFolder(const juce::File& binary, const juce::String& wanted);

}  // namespace ZelvoSystem
