// The preset commands behind the toolbar: "Replace?" for a taken name, renaming, asking before a
// modified preset is left, and exporting and importing preset files, with the questions they ask
// answered as a user would.
#include <gtest/gtest.h>

#include "processor/parameter_table.h"
#include "tests/support/temporary_folder.h"
#include "tests/ui/editor/editor_fixture.h"
#include "ui/editor/library_roots.h"
#include "ui/editor/preset_commands.h"

namespace {

// Every message box the commands would show is captured instead of displayed. Each capture keeps
// the title, the text, the button labels and the callback that receives the chosen result.
struct PresetCommandsTest : vantrel::test::EditorFixture {
    struct Message {
        juce::String title, text;
        juce::StringArray buttons;
        std::function<void(int)> answer;
    };

    juce::Component owner;
    // owner is declared before commands, so it is already built when commands takes it.
    ZelvoUI::PresetCommands commands {processor, owner};
    PresetsLibrary& library = processor.getPresetsLibrary();
    std::vector<Message> messages;

    PresetCommandsTest()
    {
        // No dialog is ever shown. Questions collect in messages until a test answers them.
        commands.showMessage = [this](const juce::MessageBoxOptions& options, std::function<void(int)> answer) {
            juce::StringArray buttons;
            for (int i = 0; i < options.getNumButtons(); ++i)
                buttons.add(options.getButtonText(i));
            messages.push_back({options.getTitle(), options.getMessage(), buttons, std::move(answer)});
        };
    }

    // Bass is set first, then the whole parameter state and the processor's extra data are stored
    // as a new user preset, and its id is returned. The bass value later shows which state a file
    // holds.
    int addPreset(const juce::String& name, float bass)
    {
        setPlain(ParameterIds::bass, bass);
        return library.addUserPreset(name, processor.getParameterTree()->copyState(), processor.getPresetExtraData())
            .id;
    }

    juce::File presetFile(const juce::String& fileName) const
    {
        return library.getPresetsFolder().getChildFile(fileName);
    }

    // The value is read from the file's JSON, so each check sees what reached the disk.
    static double bassIn(const juce::File& file) { return (double) juce::JSON::parse(file)[ParameterIds::bass]; }

    // Answers the one question asked since the last call.
    void answer(int button)
    {
        ASSERT_EQ(messages.size(), 1u);
        auto message = std::move(messages.front());
        messages.clear();
        // The number passed is a JUCE result code, not a position in buttons, and the last button
        // returns 0. With "Replace, Cancel", 0 is Cancel and 1 is Replace; with "Save, Discard
        // changes, Cancel", 1 is Save and 2 is Discard.
        message.answer(button);
    }
};

TEST_F(PresetCommandsTest, SavingUnderATakenNameAsksBeforeReplacing)
{
    const struct {
        const char* existing;
        const char* typed;
        const char* fileName;
        const char* says;
    } cases[] = {
        {"Lead", "Lead", "Lead.preset", "A preset named \"Lead\" already exists."},
        {"a/b", "ab", "ab.preset", "The preset \"a/b\" is stored as \"ab.preset\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const int id = addPreset(c.existing, 1.0f);
        const auto file = presetFile(c.fileName);
        // The preset is stored with bass 1, and then the live state moves to 5, so a replacement
        // shows in the file.
        setPlain(ParameterIds::bass, 5.0f);

        commands.saveAsNew(c.typed);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].title, "Replace preset?");
        EXPECT_TRUE(messages[0].text.contains(c.says)) << messages[0].text;
        EXPECT_EQ(messages[0].buttons, juce::StringArray({"Replace", "Cancel"}));
        answer(0);
        EXPECT_NEAR(bassIn(file), 1.0, 1e-4) << "Cancel keeps the stored preset";

        commands.saveAsNew(c.typed);
        answer(1);
        EXPECT_NEAR(bassIn(file), 5.0, 1e-4);
        // Replacing keeps the old preset's id, and the preset takes the newly typed name.
        EXPECT_EQ(library.getUserList().size(), 1u) << "replaced, not added";
        EXPECT_EQ(library.getCurrentPresetId(), id);
        EXPECT_EQ(library.currentPreset().name, c.typed);
        EXPECT_FALSE(library.isModified());
        // Deleting the preset empties the user list again, so the count of one holds in the next
        // case.
        library.deleteCurrentPreset();
    }
}

TEST_F(PresetCommandsTest, RenamingMovesThePresetUnlessTheNameIsTaken)
{
    addPreset("Clean", 1.0f);
    // Lead is loaded and becomes current, and rename acts on the current preset.
    library.loadPreset(addPreset("Lead", 2.0f), true);

    // The name Clean is already taken, so the rename is refused with a message and Lead's file
    // stays where it was.
    commands.rename("Clean");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Preset not renamed");
    EXPECT_TRUE(presetFile("Lead.preset").existsAsFile());
    messages.clear();

    // A free name raises no question. The file moves from Lead.preset to Solo.preset and keeps
    // bass 2.
    commands.rename("Solo");
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(presetFile("Lead.preset").exists());
    EXPECT_NEAR(bassIn(presetFile("Solo.preset")), 2.0, 1e-4);
    EXPECT_EQ(library.currentPreset().name, "Solo");
}

TEST_F(PresetCommandsTest, LeavingAModifiedPresetAsksOnlyWhenTheUserWantsIt)
{
    const int clean = addPreset("Clean", 1.0f);

    // Each case starts on Clean, changed, and tries to move to the default.
    const struct {
        bool asks;
        int answer;  // -1: no question expected
        bool moved;
        double savedBass;
    } cases[] = {
        {false, -1, true, 1.0},  // off by default: the change is dropped silently
        {true, 0, false, 1.0},  // Cancel
        {true, 2, true, 1.0},  // Discard changes
        {true, 1, true, 7.0},  // Save, then move (the last case: Clean keeps the change)
    };
    EXPECT_FALSE(commands.asksBeforeLeaving());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // This choice is stored in the settings, which is checked after the loop.
        commands.setAsksBeforeLeaving(c.asks);
        // Loading Clean resets the live bass to the stored 1, and setting 7 then marks the preset
        // changed.
        library.loadPreset(clean, true);
        setPlain(ParameterIds::bass, 7.0f);
        bool moved = false;

        // The continuation runs unless the user cancels, and it loads the default preset, id 0.
        commands.leaveCurrentPresetThen([&] {
            moved = true;
            library.loadPreset(0, true);
        });
        if (c.answer >= 0) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].buttons, juce::StringArray({"Save", "Discard changes", "Cancel"}));
            answer(c.answer);
        }
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(moved, c.moved);
        EXPECT_NEAR(bassIn(presetFile("Clean.preset")), c.savedBass, 1e-4);
        // When the move is cancelled, Clean stays current and keeps its unsaved change.
        EXPECT_EQ(library.getCurrentPresetId(), c.moved ? 0 : clean);
    }
    EXPECT_TRUE(processor.getSettings()->getBoolValue("AskBeforeLeavingPreset")) << "kept in the settings";

    // The default cannot be saved in place: only discard or stay.
    library.loadPreset(0, true);
    setPlain(ParameterIds::bass, 3.0f);
    commands.leaveCurrentPresetThen([&] { library.loadPreset(clean, true); });
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].buttons, juce::StringArray({"Discard changes", "Cancel"}));
    // With two buttons, result 1 is "Discard changes", so the continuation moves to Clean.
    answer(1);
    EXPECT_EQ(library.getCurrentPresetId(), clean);

    // Unchanged presets are left without a question.
    commands.leaveCurrentPresetThen([&] { library.loadPreset(0, true); });
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(library.getCurrentPresetId(), 0);
}

TEST_F(PresetCommandsTest, AnImportedPresetFindsItsFilesInTheLibraryFolders)
{
    const juce::File root(juce::String(vantrel::test::makeTemporaryFolder("vantrel-import")));
    const auto model = root.getChildFile("library/Amps/Lead/stack.nam");
    // A model that loads: a file that failed to load would give back the request, on the
    // loader's thread, and the check below would race it.
    ASSERT_TRUE(model.getParentDirectory().createDirectory());
    ASSERT_TRUE(juce::File(VANTREL_TEST_DATA_DIR).getChildFile("wavenet-small-crlf.nam").copyFileTo(model));
    // The preset's model path does not exist on this machine. The only file named stack.nam under
    // the single library root lies two folders deep.
    ZelvoUI::LibraryRoots::write(*processor.getSettings(), ZelvoUI::LibraryRoots::modelKey,
                                 {root.getChildFile("library")});
    const auto shared = root.getChildFile("from a friend.preset");
    ASSERT_TRUE(shared.replaceWithText(R"({"presetName": "Friend's Lead", "modelFile": "/home/friend/amps/stack.nam",
        "irFile": "/home/friend/cabs/4x12.wav", "bass": 4.0})"));

    // Importing creates a user preset under the name stored in the file and writes the model path
    // that was found into it. Only the cabinet, which was not found, is reported.
    commands.importFrom(shared);
    EXPECT_EQ(library.currentPreset().name, "Friend's Lead");
    EXPECT_TRUE(library.isUserPreset());
    EXPECT_EQ(processor.getRequestedModelPath(), model.getFullPathName());
    EXPECT_NEAR(bassIn(presetFile("Friend's Lead.preset")), 4.0, 1e-4);
    EXPECT_EQ(juce::JSON::parse(presetFile("Friend's Lead.preset"))["modelFile"].toString(), model.getFullPathName());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Files not found");
    EXPECT_TRUE(messages[0].text.contains("/home/friend/cabs/4x12.wav")) << messages[0].text;
    EXPECT_FALSE(messages[0].text.contains("stack.nam")) << "the model was found";
    messages.clear();

    // The name is now taken, so a second import meets the same "Replace preset?" question that
    // saving asks.
    commands.importFrom(shared);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Replace preset?") << "importing twice asks as saving would";
    messages.clear();

    const auto notAPreset = root.getChildFile("notes.preset");
    ASSERT_TRUE(notAPreset.replaceWithText("not json"));
    // Text that is not JSON is refused, and the user list still holds only the first import.
    commands.importFrom(notAPreset);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Preset not imported");
    EXPECT_EQ(library.getUserList().size(), 1u);

    const auto exported = root.getChildFile("out/shared.preset");
    ASSERT_TRUE(exported.getParentDirectory().createDirectory());
    // The current preset, the imported one, is what gets exported.
    commands.exportTo(exported);
    EXPECT_EQ(juce::JSON::parse(exported)["presetName"].toString(), "Friend's Lead");
    // The temporary folder is removed, together with the copied model and the exported file.
    root.deleteRecursively();
}

}  // namespace
