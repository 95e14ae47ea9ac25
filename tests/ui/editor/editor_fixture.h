#pragma once
// A processor for the interface tests, with its settings and presets in a fresh home folder,
// its update check pointed at a loopback port where nothing listens, and no factory sounds
// unless a test gives it some.
#include <gtest/gtest.h>

#include "processor/zelvo_nam_audio_processor.h"
#include "tests/processor/isolated_settings_folder.h"
#include "tests/support/message_loop.h"
#include "ui/look/main_look_and_feel.h"

namespace vantrel::test {

struct EditorFixture : ::testing::Test {
    IsolatedSettingsFolder settingsFolder;
    bool settingsWritten = writeSettings(settingsFolder, R"({"ServiceURL": "http://127.0.0.1:9",
        "InternetProbeURLs": "http://127.0.0.1:9"})");
    juce::ScopedJuceInitialiser_GUI juce;
    ZelvoNAMAudioProcessor processor;

    EditorFixture() { processor.setFactoryContent(FactoryContent()); }

    static bool writeSettings(const IsolatedSettingsFolder& folder, const juce::String& json)
    {
        folder.settingsFile().getParentDirectory().createDirectory();
        return folder.settingsFile().replaceWithText(json);
    }

    void setPlain(const char* id, float value)
    {
        auto* parameter = processor.getParameterTree()->getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
        // The parameter tree copies the parameter's own plain value (the request snapped to the
        // range) into its state from a timer of up to half a second.
        const float snapped = parameter->convertFrom0to1(parameter->getValue());
        ASSERT_NEAR(snapped, value, 1e-4f) << id;
        const auto node = processor.getParameterTree()->state.getChildWithProperty("id", id);
        ASSERT_TRUE(runMessageLoopUntil([&] { return (float) node["value"] == snapped; }, 10000))
            << id << " never reached the parameter tree's state";
    }

    // Delivers the messages queued so far, such as a click's or a listener's update.
    static void deliverMessages() { ASSERT_TRUE(deliverPendingMessages()); }
};

}  // namespace vantrel::test
