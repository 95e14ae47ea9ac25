// Element record: markup elements as JSON objects and back.
#include <gtest/gtest.h>

#include "app/element_record.h"

namespace {

// The second MIDIINPUT has its own child, so nesting below the first level is covered.
TEST(ElementRecord, RoundTripsTagsAttributesAndChildrenInOrder)
{
    const auto original = juce::parseXML("<DEVICESETUP deviceType=\"JACK\" audioDeviceRate=\"48000\">"
                                         "<MIDIINPUT name=\"a\"/><MIDIINPUT name=\"b\"><X/></MIDIINPUT></DEVICESETUP>");
    ASSERT_NE(original, nullptr);

    // The record is an object with "tag", "attrs" and "children" keys.
    const auto record = elementRecordFor(*original);
    EXPECT_EQ(record["tag"].toString(), "DEVICESETUP");
    EXPECT_EQ(record["attrs"]["audioDeviceRate"].toString(), "48000");
    ASSERT_EQ(record["children"].size(), 2);
    EXPECT_TRUE(record["children"][0]["attrs"].isObject());
    // A child with attributes but no children of its own gets an "attrs" object and no "children"
    // key.
    EXPECT_FALSE(record["children"][0].hasProperty("children"));

    // Through JSON text, as it is stored.
    const auto restored = elementFromRecord(juce::JSON::parse(juce::JSON::toString(record, true)));
    ASSERT_NE(restored, nullptr);
    // false makes attribute order count, so the attributes must come back in their original order.
    EXPECT_TRUE(restored->isEquivalentTo(original.get(), false));
}

TEST(ElementRecord, ValuesThatAreNotElementsGiveNone)
{
    // A number, an array, an object with no tag and a plain string each produce no element.
    for (const juce::String text : {"12", "[1]", "{\"attrs\": {}}", "\"DEVICESETUP\""})
        EXPECT_EQ(elementFromRecord(juce::JSON::parse(text)), nullptr) << text;

    // A child that is not an element is skipped; attribute values become text.
    const auto element = elementFromRecord(
        juce::JSON::parse(R"({"tag": "A", "attrs": {"n": 5}, "children": [7, {"tag": "B", "attrs": {}}]})"));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->getStringAttribute("n"), "5");
    ASSERT_EQ(element->getNumChildElements(), 1);
    EXPECT_EQ(element->getChildElement(0)->getTagName(), "B");
}

}  // namespace
