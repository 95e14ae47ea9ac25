#pragma once
// Starts a program without a shell, detached from this process: the arguments reach it exactly
// as given, it runs in a session of its own with its input and output on /dev/null and no other
// descriptor of this process, and it outlives the program without leaving a zombie behind.
// Message thread. Allocates before forking only; the forked children call async-signal-safe
// functions alone, so it is safe while other threads run.
#include <juce_core/juce_core.h>

namespace ZelvoSystem {

// `program` is looked up in PATH unless it contains a slash. True when the program was started;
// false when it was not found or could not be executed.
bool launchDetached(const juce::String& program, const juce::StringArray& arguments);

}  // namespace ZelvoSystem
