#pragma once
// The download address a service reply may offer. The reply comes from the network, so only a
// plain http or https address is ever kept, shown or opened; it is handed to the browser as a
// single argument, never through a shell.
// Message thread for openInBrowser(); isAcceptable() on any thread. Allocates.
#include <juce_core/juce_core.h>

namespace DownloadAddress {

// An http or https address with a host, made only of the characters a web address is written
// with (no spaces, quotes, back-slashes or "$"), so no tool it passes through can read it as more
// than an address.
bool isAcceptable(const juce::String& address);

// Opens an acceptable address with the desktop's opener (xdg-open). False when the address is
// not acceptable or the opener cannot be started.
bool openInBrowser(const juce::String& address);

}  // namespace DownloadAddress
