// The stores a process's processors share: a plug-in host runs many processors in one process,
// and they read and write one settings store and one instance record, saved when the last of
// them closes and opened afresh by the next.
#include <gtest/gtest.h>

#include "processor/zelvo_nam_audio_processor.h"
#include "tests/processor/isolated_settings_folder.h"

namespace {

TEST(ProcessWideStores, ProcessorsOfOneProcessShareTheirStoresUntilTheLastCloses)
{
    vantrel::test::IsolatedSettingsFolder folder;
    juce::ScopedJuceInitialiser_GUI juce;
    {
        auto first = std::make_unique<ZelvoNAMAudioProcessor>();
        ZelvoNAMAudioProcessor second;
        ASSERT_EQ(first->getSettings(), second.getSettings());
        EXPECT_EQ(&first->getSharedInstanceData(), &second.getSharedInstanceData());
        EXPECT_EQ(&first->getSharedDataLock(), &second.getSharedDataLock());

        first->getSettings()->setValue("Scale", 1.25);
        first = nullptr;
        EXPECT_EQ(second.getSettings()->getDoubleValue("Scale"), 1.25) << "the store outlives the first processor";
    }
    EXPECT_EQ(juce::JSON::parse(folder.settingsFile())["Scale"], juce::var(1.25))
        << "saved when the last processor closed";

    ZelvoNAMAudioProcessor next;
    EXPECT_EQ(next.getSettings()->getDoubleValue("Scale"), 1.25);
}

}  // namespace
