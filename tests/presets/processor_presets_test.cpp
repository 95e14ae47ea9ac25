// The presets library inside the real processor: a user preset saved by one instance loads in the
// next, the preset members of the saved state, the program operations, and preset and A/B changes
// made while files are still loading.
#include <gtest/gtest.h>

#include <chrono>

#include "processor/zelvo_nam_audio_processor.h"
#include "tests/processor/isolated_settings_folder.h"
#include "tests/support/audio_files.h"
#include "tests/support/parameters.h"

namespace {

using namespace std::chrono_literals;

// Every processor in these tests is prepared at 48 kHz with 128-sample blocks, and tolerance
// absorbs float rounding when a value goes through the parameter tree and back.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr float tolerance = 1e-4f;

// Members are built in declaration order and destroyed in reverse, so home exists before the JUCE
// runtime starts and outlives it; home.root is also where the presets library writes, as the
// preset path checked in the first test shows.
struct ProcessorPresetsFixture : ::testing::Test {
    vantrel::test::IsolatedSettingsFolder home;
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    // The model lives inside home, so each test reads its own copy and nothing is left behind.
    juce::File modelFile = home.root.getChildFile("half.nam");

    // Runs before every test body, so any test may request modelFile without writing it first.
    void SetUp() override
    {
        // A one-tap linear model: output = input / 2.
        modelFile.replaceWithText(R"({"version": "0.5.0", "architecture": "Linear",
            "config": {"receptive_field": 1, "bias": false}, "weights": [0.5]})");
    }

    // prepareToPlay is needed before settle() can call processBlock on the processor.
    static std::unique_ptr<ZelvoNAMAudioProcessor> makeProcessor()
    {
        auto processor = std::make_unique<ZelvoNAMAudioProcessor>();
        processor->prepareToPlay(sampleRate, blockSize);
        return processor;
    }

    // Takes the value in the parameter's own units, the same units value() reads back, so a test
    // compares the number it set.
    static void set(ZelvoNAMAudioProcessor& processor, const char* id, float plainValue)
    {
        vantrel::test::setPlainValue(*processor.getParameterTree(), id, plainValue);
    }

    // getRawParameterValue gives the atomic that holds the unnormalised value, so 4.5 set through
    // set() reads back as 4.5.
    static float value(ZelvoNAMAudioProcessor& processor, const char* id)
    {
        return processor.getParameterTree()->getRawParameterValue(id)->load();
    }

    // Lets requested files finish loading and plays one block so they become the loaded ones.
    static void settle(ZelvoNAMAudioProcessor& processor)
    {
        // ASSERT_TRUE in a void helper ends only settle(), not the calling test; the test still
        // fails if a load takes longer than five seconds.
        ASSERT_TRUE(processor.waitForPendingLoads(5s));
        // A silent two-channel block is enough, because only the swap from pending to loaded files
        // matters here, not the audio.
        juce::AudioBuffer<float> buffer(2, blockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
    }

    // The saved state is JSON text, so parsing it lets tests read fields such as presetName and
    // modifiedPreset directly.
    static juce::var savedState(ZelvoNAMAudioProcessor& processor)
    {
        juce::MemoryBlock state;
        processor.getStateInformation(state);
        return juce::JSON::parse(state.toString());
    }

    // The size passed is the UTF-8 byte count, not the character count, so non-ASCII text in a
    // state would still be passed whole.
    static void restore(ZelvoNAMAudioProcessor& processor, const juce::var& state)
    {
        const auto text = juce::JSON::toString(state);
        processor.setStateInformation(text.toRawUTF8(), static_cast<int>(text.getNumBytesAsUTF8()));
    }

    // What the toolbar's "Save preset as..." does.
    static int saveAs(ZelvoNAMAudioProcessor& processor, const juce::String& name)
    {
        // Stores the current parameters together with the extra data, which holds the model and IR
        // file paths, then loads the new preset so it becomes current and unmodified.
        auto& library = processor.getPresetsLibrary();
        const int id =
            library.addUserPreset(name, processor.getParameterTree()->copyState(), processor.getPresetExtraData()).id;
        library.loadPreset(id, true);
        return id;
    }
};

TEST_F(ProcessorPresetsFixture, UserPresetSavedByOneInstanceLoadsInTheNext)
{
    {
        // The inner scope destroys the first processor before the second is made, so the preset
        // can only reach the second one through the file on disk.
        auto first = makeProcessor();
        set(*first, "input", 4.5f);
        set(*first, "treble", -7.0f);
        set(*first, "eqActive", 1.0f);
        first->setRequestedModelFile(modelFile.getFullPathName());
        settle(*first);
        // The first user preset gets id 101, and the second instance finds it under the same id.
        EXPECT_EQ(saveAs(*first, "Crunch"), 101);
    }

    const auto presetFile = home.root.getChildFile("Documents/Zelvo engineering/Vantrel/Presets/Crunch.preset");
    ASSERT_TRUE(presetFile.existsAsFile());

    auto second = makeProcessor();
    auto& library = second->getPresetsLibrary();
    ASSERT_EQ(library.getUserList().size(), 1u);
    EXPECT_EQ(library.getUserList()[0].name, "Crunch");
    // A fresh instance lists the saved preset but does not apply it: input is still 0 until the
    // preset is loaded.
    EXPECT_NEAR(value(*second, "input"), 0.0f, tolerance);

    library.loadPreset(101, true);
    settle(*second);
    EXPECT_NEAR(value(*second, "input"), 4.5f, tolerance);
    EXPECT_NEAR(value(*second, "treble"), -7.0f, tolerance);
    EXPECT_NEAR(value(*second, "eqActive"), 1.0f, tolerance);
    EXPECT_EQ(second->getLoadedModelPath(), modelFile.getFullPathName());

    const auto state = savedState(*second);
    EXPECT_EQ(state["presetName"].toString(), "Crunch");
    EXPECT_TRUE(static_cast<bool>(state["userPreset"]));
    EXPECT_FALSE(static_cast<bool>(state["modifiedPreset"])) << "loading a preset leaves it unmodified";

    set(*second, "input", 1.0f);
    // Any parameter change after loading marks the preset modified in the saved state.
    EXPECT_TRUE(static_cast<bool>(savedState(*second)["modifiedPreset"]));
}

TEST_F(ProcessorPresetsFixture, RestoredStateKeepsTheCurrentPresetUnlessItNamesAnother)
{
    // Holds a state that names Gone, which is deleted right after the state is taken, so restoring
    // it names a preset that no longer exists.
    juce::var stateOfDeletedPreset;
    {
        auto earlier = makeProcessor();
        saveAs(*earlier, "Other");
        set(*earlier, "input", 2.0f);
        saveAs(*earlier, "Gone");
        stateOfDeletedPreset = savedState(*earlier);
        EXPECT_TRUE(earlier->getPresetsLibrary().deleteCurrentPreset());
    }

    auto processor = makeProcessor();
    auto& library = processor->getPresetsLibrary();
    ASSERT_EQ(library.getUserList().size(), 1u);
    // Only Other is left, since Gone was deleted before this instance started.
    const int otherId = library.getUserList()[0].id;

    struct Case {
        const char* what;
        juce::var state;
        juce::String expectedPreset;
    };
    const juce::var defaultState =
        juce::JSON::parse(R"({"presetName": "default", "userPreset": false, "modifiedPreset": false, "input": -3.0})");
    const juce::var otherState =
        juce::JSON::parse(R"({"presetName": "Other", "userPreset": true, "modifiedPreset": false, "input": -4.0})");
    const Case cases[] = {
        {"deleted user preset", stateOfDeletedPreset, "Other"},
        {"the default", defaultState, "Other"},
    };

    // Each case starts from Other with input moved to 9, so the restored input (-2 or -3) shows
    // the state's parameters were applied even though the current preset stays Other.
    for (const auto& c : cases) {
        library.loadPreset(otherId, true);
        set(*processor, "input", 9.0f);
        restore(*processor, c.state);
        EXPECT_EQ(library.currentPreset().name, c.expectedPreset) << c.what;
        EXPECT_NEAR(value(*processor, "input"), static_cast<float>(c.state["input"]), tolerance) << c.what;
    }

    // Selecting preset 0 first means the later selection of Other can only come from the restored
    // state.
    library.loadPreset(0, true);
    restore(*processor, otherState);
    EXPECT_EQ(library.getCurrentPresetId(), otherId) << "a state naming a user preset selects it";
    EXPECT_NEAR(value(*processor, "input"), -4.0f, tolerance);
}

TEST_F(ProcessorPresetsFixture, PresetAndSlotChangesDuringALoadActOnTheRequestedFiles)
{
    // Half and quarter gains give the two presets different models, so which one is playing can be
    // told apart.
    const juce::File quarterModel = home.root.getChildFile("quarter.nam");
    quarterModel.replaceWithText(R"({"version": "0.5.0", "architecture": "Linear",
        "config": {"receptive_field": 1, "bias": false}, "weights": [0.25]})");
    const juce::File cabinetA = home.root.getChildFile("a.wav"), cabinetB = home.root.getChildFile("b.wav");
    vantrel::test::writeWav(cabinetA, {{1.0f}}, sampleRate);
    vantrel::test::writeWav(cabinetB, {{0.5f, 0.5f}}, sampleRate);
    // The two files of a preset, as a processor reports them: "modelFile", path, "irFile", path.
    const juce::StringArray first {"modelFile", modelFile.getFullPathName(), "irFile", cabinetA.getFullPathName()};
    const juce::StringArray second {"modelFile", quarterModel.getFullPathName(), "irFile", cabinetB.getFullPathName()};
    // Both text() and playing() produce "modelFile <path> irFile <path>", so a failing comparison
    // prints readable paths.
    const auto text = [](const juce::StringArray& files) { return files.joinIntoString(" "); };

    auto processor = makeProcessor();
    auto& library = processor->getPresetsLibrary();
    const auto choose = [&](const juce::StringArray& files) {
        processor->setRequestedModelFile(files[1]);
        processor->setRequestedIRFile(files[3]);
    };
    const auto playing = [&] {
        return "modelFile " + processor->getLoadedModelPath() + " irFile " + processor->getLoadedIRPath();
    };
    // P1 and P3 hold the first pair of files and P2 the second, so stepping from P1 passes through
    // P2 to P3.
    choose(first);
    settle(*processor);
    const int p1 = saveAs(*processor, "P1");
    choose(second);
    settle(*processor);
    saveAs(*processor, "P2");
    choose(first);
    settle(*processor);
    const int p3 = saveAs(*processor, "P3");
    library.loadPreset(p1, true);
    settle(*processor);

    // Two quick clicks on "next": no block plays in between, so P2's files are still loading.
    library.nextPreset();
    library.nextPreset();
    // The library moves on to P3 even though P2's files never finished loading, and the skipped
    // load does not mark P3 modified.
    EXPECT_EQ(library.getCurrentPresetId(), p3);
    EXPECT_FALSE(library.isModified());
    settle(*processor);
    EXPECT_EQ(playing(), text(first)) << "P3 plays its own files";

    // Saving while a preset's files load records the files chosen, not those still playing.
    library.previousPreset();
    // getPresetExtraData is what saveAs stores, so reporting P2's files while they still load
    // shows a save now would record P2's files.
    EXPECT_EQ(text(processor->getPresetExtraData()), text(second));
    settle(*processor);

    // A file picked in B, then straight back to A: A keeps its files and B gets the new ones.
    library.switchToSlot(PresetsLibrary::slotB);
    choose(first);
    library.switchToSlot(PresetsLibrary::slotA);
    settle(*processor);
    // Slot A plays the second pair, even though the first pair was requested in B and had not
    // loaded when A was selected again.
    EXPECT_EQ(playing(), text(second)) << "state A";
    library.switchToSlot(PresetsLibrary::slotB);
    settle(*processor);
    EXPECT_EQ(playing(), text(first)) << "state B";
}

TEST_F(ProcessorPresetsFixture, ProgramsHoldOnlyTheDefault)
{
    auto processor = makeProcessor();
    saveAs(*processor, "Mine");
    set(*processor, "input", 5.0f);

    // Only the default is exposed as a program, however many user presets exist.
    EXPECT_EQ(processor->getNumPrograms(), 1);
    EXPECT_EQ(processor->getProgramName(0), "default");
    EXPECT_EQ(processor->getCurrentProgram(), 0);

    // Selecting program 0 does not reload the default over the user preset or its unsaved change.
    processor->setCurrentProgram(0);
    EXPECT_EQ(processor->getPresetsLibrary().currentPreset().name, "Mine");
    EXPECT_NEAR(value(*processor, "input"), 5.0f, tolerance);
}

}  // namespace
