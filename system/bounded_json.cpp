#include "system/bounded_json.h"

namespace ZelvoSystem {

namespace {

// Reads strings as the parser does: either quote opens one and a backslash escapes the next
// character, so brackets inside a string never count and an escaped quote never ends one.
// Unbalanced text is left for the parser to refuse.
bool nestsWithin(const juce::String& text, int maxDepth)
{
    int depth = 0;
    juce::juce_wchar openQuote = 0;

    for (auto next = text.getCharPointer(); !next.isEmpty();) {
        const auto character = next.getAndAdvance();

        if (openQuote != 0) {
            if (character == '\\' && !next.isEmpty())
                next.getAndAdvance();
            else if (character == openQuote)
                openQuote = 0;
        } else if (character == '"' || character == '\'') {
            openQuote = character;
        } else if (character == '[' || character == '{') {
            if (++depth > maxDepth)
                return false;
        } else if ((character == ']' || character == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

}  // namespace

juce::Result parseBoundedJson(const juce::String& text, juce::var& result)
{
    if (!nestsWithin(text, maxJsonNesting))
        return juce::Result::fail("JSON nested more than " + juce::String(maxJsonNesting) + " levels deep");
    return juce::JSON::parse(text, result);
}

juce::var parseBoundedJson(const juce::String& text)
{
    juce::var result;
    parseBoundedJson(text, result);
    return result;
}

}  // namespace ZelvoSystem
