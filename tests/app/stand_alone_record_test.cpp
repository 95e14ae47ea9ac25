// "StandAlone" record: member access on a missing or broken record, and the processor state kept readable.
#include <gtest/gtest.h>

#include "app/stand_alone_record.h"
#include "processor/parameter_table.h"

namespace {

juce::MemoryBlock bytesOf(const juce::String& text)
{
    // The byte count leaves out the terminating zero, so the block holds exactly the text.
    return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

TEST(StandAloneRecord, MissingOrBrokenRecordReadsVoidAndIsReplacedOnWrite)
{
    // The empty case stores no value at all; the other two are stored but are not a JSON object:
    // text that does not parse, and an array.
    for (const juce::String stored : {"", "not json", "[1, 2]"}) {
        juce::PropertySet settings;
        if (stored.isNotEmpty())
            settings.setValue("StandAlone", stored);
        StandAloneRecord record(settings);
        EXPECT_TRUE(record.getValue("windowX").isVoid()) << stored;

        record.removeValue("windowX");
        EXPECT_EQ(settings.getValue("StandAlone"), stored) << "remove leaves a non-object alone";

        record.setValue("windowX", 12);
        // The first write drops the stored text and keeps only the new member, in one-line JSON
        // form.
        EXPECT_EQ(settings.getValue("StandAlone"), "{\"windowX\": 12}") << stored;
    }
}

TEST(StandAloneRecord, KeepsOtherMembersAndWritesOneLine)
{
    juce::PropertySet settings;
    StandAloneRecord record(settings);
    record.setValue("windowX", 12);
    record.setValue("shouldMuteInput", false);
    record.setValue("windowX", 40);
    // Removing a member that was never set must leave the others as they are.
    record.removeValue("missing");

    EXPECT_EQ((int) record.getValue("windowX"), 40);
    EXPECT_FALSE((bool) record.getValue("shouldMuteInput"));
    EXPECT_FALSE(settings.getValue("StandAlone").containsChar('\n'));
}

TEST(StandAloneRecord, StateIsKeptAsAReadableObject)
{
    juce::PropertySet settings;
    StandAloneRecord record(settings);

    // Stored with line breaks and indentation; read back it comes out on one line, with the same
    // members in the same order.
    record.storePluginState(bytesOf("{\n  \"presetName\": \"default\",\n  \"input\": 4.5\n}"));
    EXPECT_TRUE(record.getValue("pluginState").isObject());
    EXPECT_DOUBLE_EQ((double) record.getValue("pluginState")[ParameterIds::input], 4.5);
    EXPECT_EQ(record.loadPluginState().toString(), "{\"presetName\": \"default\", \"input\": 4.5}");

    record.storePluginState(bytesOf("{\"input\": -3}"));
    EXPECT_EQ(record.loadPluginState().toString(), "{\"input\": -3}") << "a new state replaces the old";
}

TEST(StandAloneRecord, NoStoredStateObjectGivesNoBytes)
{
    // Each case lacks an object under pluginState: no member at all, a number, a string that holds
    // JSON text, or an array.
    for (const juce::String stored :
         {"{}", "{\"pluginState\": 42}", "{\"pluginState\": \"{}\"}", "{\"pluginState\": [1, 2]}"}) {
        juce::PropertySet settings;
        settings.setValue("StandAlone", stored);
        // A string holding JSON is not parsed, so it counts as no state and gives no bytes either.
        EXPECT_EQ(StandAloneRecord(settings).loadPluginState().getSize(), 0u) << stored;
    }
}

}  // namespace
