// Bounded JSON parsing: where the nesting limit lies, and that it counts brackets as the parser
// reads strings.
#include <gtest/gtest.h>

#include "system/bounded_json.h"

namespace {

using ZelvoSystem::maxJsonNesting;

juce::String repeated(const char* text, int count)
{
    return juce::String::repeatedString(text, count);
}

juce::String nestedArrays(int depth)
{
    // depth openers then as many closers: nestedArrays(3) is "[[[]]]", three levels deep.
    return repeated("[", depth) + repeated("]", depth);
}

TEST(BoundedJson, RefusesDocumentsNestedBeyondTheLimitBeforeParsing)
{
    // The expected text is built from maxJsonNesting, so the table follows the constant.
    const juce::String limitMessage = "nested more than " + juce::String(maxJsonNesting) + " levels";
    struct Case {
        const char* name;
        juce::String text;
        bool accepted;
    };
    // Depth counts open brackets of either kind. The sibling case reaches maxJsonNesting twice but
    // never more. The escaped-backslash string holds one backslash and then closes, so the arrays
    // after it sit under the outer bracket at maxJsonNesting + 1.
    const Case cases[] = {
        {"arrays at the limit", nestedArrays(maxJsonNesting), true},
        {"arrays one level past it", nestedArrays(maxJsonNesting + 1), false},
        {"objects one level past it",
         repeated("{\"a\": ", maxJsonNesting + 1) + "1" + repeated("}", maxJsonNesting + 1), false},
        {"closed levels do not add up",
         "[" + nestedArrays(maxJsonNesting - 1) + ", " + nestedArrays(maxJsonNesting - 1) + "]", true},
        {"brackets inside either kind of string",
         "[\"" + repeated("[", 1000) + "\", '" + repeated("{", 1000) + "', {\"" + repeated("[", 1000) + "\": 1}]",
         true},
        {"an escaped quote keeps the string open", "[\"\\\"" + repeated("[", 1000) + "\"]", true},
        {"an escaped backslash ends with the string", "[\"\\\\\", " + nestedArrays(maxJsonNesting) + "]", false},
        {"a hundred thousand unclosed arrays", repeated("[", 100000), false},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        juce::var parsed;
        const auto result = ZelvoSystem::parseBoundedJson(c.text, parsed);
        EXPECT_EQ(result.wasOk(), c.accepted) << result.getErrorMessage();
        // Every accepted text has an array at its top, so isArray() also shows the parse went
        // through; a refused text must name the limit rather than some other error.
        if (c.accepted)
            EXPECT_TRUE(parsed.isArray());
        else
            EXPECT_TRUE(result.getErrorMessage().contains(limitMessage)) << result.getErrorMessage();
    }
    // The single-argument form gives a void var for the same refused input.
    EXPECT_TRUE(ZelvoSystem::parseBoundedJson(repeated("[", 100000)).isVoid());
}

}  // namespace
