// "StandAlone" record: member access on a missing or broken record, and the two state forms.
#include <gtest/gtest.h>

#include "app/stand_alone_record.h"

namespace {

juce::MemoryBlock bytesOf(const juce::String& text)
{
    return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

TEST(StandAloneRecord, MissingOrBrokenRecordReadsVoidAndIsReplacedOnWrite)
{
    for (const juce::String stored : {"", "not json", "[1, 2]"}) {
        juce::PropertySet settings;
        if (stored.isNotEmpty())
            settings.setValue("StandAlone", stored);
        StandAloneRecord record(settings);
        EXPECT_TRUE(record.getValue("windowX").isVoid()) << stored;

        record.removeValue("windowX");
        EXPECT_EQ(settings.getValue("StandAlone"), stored) << "remove leaves a non-object alone";

        record.setValue("windowX", 12);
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
    record.removeValue("missing");

    EXPECT_EQ((int) record.getValue("windowX"), 40);
    EXPECT_FALSE((bool) record.getValue("shouldMuteInput"));
    EXPECT_FALSE(settings.getValue("StandAlone").containsChar('\n'));
}

TEST(StandAloneRecord, StateSwitchesBetweenReadableAndBase64Forms)
{
    juce::PropertySet settings;
    StandAloneRecord record(settings);

    const auto json = bytesOf("{\n  \"presetName\": \"default\",\n  \"input\": 4.5\n}");
    record.storePluginState(json);
    EXPECT_TRUE(record.getValue("pluginState").isObject());
    EXPECT_DOUBLE_EQ((double) record.getValue("pluginState")["input"], 4.5);
    EXPECT_EQ(record.loadPluginState().toString(), "{\"presetName\": \"default\", \"input\": 4.5}");

    // Not an object, so kept byte for byte as Base64 and the readable form goes.
    for (const auto& opaque : {bytesOf("[1, 2, 3]"), bytesOf("42"), juce::MemoryBlock("\x00\xff\x10", 3)}) {
        record.storePluginState(opaque);
        EXPECT_TRUE(record.getValue("pluginState").isVoid());
        EXPECT_EQ(record.getValue("filterState").toString(), opaque.toBase64Encoding());
        EXPECT_EQ(record.loadPluginState(), opaque);
    }

    record.storePluginState(json);
    EXPECT_TRUE(record.getValue("filterState").isVoid());
}

TEST(StandAloneRecord, NoStoredStateGivesNoBytes)
{
    juce::PropertySet settings;
    StandAloneRecord record(settings);
    EXPECT_EQ(record.loadPluginState().getSize(), 0u);
    record.setValue("filterState", "***not base64***");
    EXPECT_EQ(record.loadPluginState().getSize(), 0u);
}

}  // namespace
