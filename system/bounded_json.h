#pragma once
// JSON read from outside the program: settings and preset files, service replies, stored
// states. The framework's parser and the values it builds recurse once per nesting level, so a
// file of nothing but "[" would exhaust the stack; a document nested deeper than maxJsonNesting
// is refused before it is parsed.
// Any thread. Allocates.
#include <juce_core/juce_core.h>

namespace ZelvoSystem {

// The limit the engine sets for model files: far above what any document of the program needs.
constexpr int maxJsonNesting = 256;

// As juce::JSON::parse, failing for a document nested more than maxJsonNesting levels deep.
juce::Result parseBoundedJson(const juce::String& text, juce::var& result);
// Void when the text is refused or is not JSON.
juce::var parseBoundedJson(const juce::String& text);

}  // namespace ZelvoSystem
