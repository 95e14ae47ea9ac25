// What a model file says about itself: the description made of its metadata, and the
// background reader that brings it to the message thread.
#include <gtest/gtest.h>

#include "tests/support/message_loop.h"
#include "tests/ui/library_tree.h"
#include "ui/editor/model_metadata.h"

namespace {

TEST(ModelMetadata, DescribesWhatTheFileStatesAndSkipsTheRest)
{
    const struct {
        const char* json;
        const char* description;
    } cases[] = {
        {R"({"sample_rate": 48000, "metadata": {"name": "Vantrel Drive", "gear_make": "Vantrel", "gear_model": "Lead",
             "gear_type": "amp", "tone_type": "overdrive", "loudness": -18.27, "modeled_by": "Vantrel"}})",
         "Vantrel Drive\nGear: Vantrel Lead (amp)\nTone: overdrive\nSample rate: 48000 Hz\nLoudness: -18.3 dB\n"
         "Modelled by: Vantrel"},
        {R"({"metadata": {"gear_type": "pedal", "tone_type": null, "loudness": null}})", "Gear: pedal"},
        // Values of the wrong type, blank names and a null metadata say nothing.
        {R"({"sample_rate": "fast", "metadata": {"name": 3, "gear_make": "  ", "loudness": "loud"}})", ""},
        {R"({"sample_rate": 44100, "metadata": null})", "Sample rate: 44100 Hz"},
        {R"({"weights": [0.1, 0.2]})", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describeModel(juce::JSON::parse(c.json)), c.description) << c.json;
}

TEST(ModelMetadata, TheReaderReportsOnTheMessageThreadAndOnlyTheNewestRead)
{
    juce::ScopedJuceInitialiser_GUI gui;
    vantrel::test::LibraryTree files;
    const auto first = files.add("first.nam");
    const auto second = files.add("second.nam");
    first.replaceWithText(R"({"metadata": {"name": "First"}})");
    second.replaceWithText(R"({"metadata": {"name": "Second"}})");

    ModelMetadataReader reader;
    juce::StringArray described;
    const auto onDescribed = [&](const juce::String& text) {
        EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
        described.add(text);
    };
    reader.read(first, onDescribed);
    reader.read(second, onDescribed);
    ASSERT_TRUE(vantrel::test::runMessageLoopUntil([&] { return !described.isEmpty(); }, 10000));
    ASSERT_TRUE(vantrel::test::deliverPendingMessages());
    EXPECT_EQ(described, juce::StringArray("Second")) << "the older read reports nothing";

    // A .wav taken as a model states nothing.
    reader.read(files.add("cabinet.wav"), onDescribed);
    ASSERT_TRUE(vantrel::test::runMessageLoopUntil([&] { return described.size() == 2; }, 10000));
    EXPECT_EQ(described[1], "");
}

}  // namespace
