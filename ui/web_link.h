#pragma once
// Opening web pages in the user's browser. Only absolute http and https addresses are handed
// over, and only when they hold no character the system shell would act on, because the
// framework starts the browser through the shell. Message thread; allocates.
#include <juce_core/juce_core.h>

namespace ZelvoUI {

// True for an absolute http or https address with a host, in printable ASCII and without
// whitespace, quotes, backslashes, backquotes or dollar signs (percent-encode those instead).
bool isSafeWebAddress(const juce::String& address);

// Opens the address in the default browser when it is safe; returns whether it was handed over.
bool openWebPage(const juce::String& address);

}  // namespace ZelvoUI
