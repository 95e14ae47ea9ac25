// Checks the presets library over a temporary presets folder: preset files, ids, navigation,
// the modified flag, A/B slots, saved-state members, programs, and files shared by processes.
#include "presets/presets_library.h"
#include "tests/support/temporary_folder.h"
#include "tests/presets/parameter_tree_processor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <optional>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Plain values pass through the parameters' 0…1 floats.
constexpr double tolerance = 1e-4;

// A library bound to its own processor, whose tree goes first as in the product. The processor's
// extra data is faked: the writer stores what it is given, the reader hands it back.
struct BoundLibrary {
    // Builds the library with "default" as its name, over the given presets folder. The first user
    // preset it saves gets id 101, and id 0 is the default, which the tests read back as
    // "default".
    BoundLibrary(const juce::File& folder, ZelvoSystem::SharedDataLock& lock,
                 const std::vector<FactoryPresetEntry>& factory)
        : library("default", folder)
    {
        // Runs in the body, after every member is built, so processor.parameters already exists
        // here although library is declared before processor.
        library.init(processor.parameters, lock);
        // The entries point into blocks held by the fixture's factoryData. With no factory presets
        // the count is zero and only the default and user presets exist.
        library.addFactoryPresets(factory.data(), static_cast<int>(factory.size()));
        // The getter hands the library the current extraData. The setter replaces it, as a
        // processor reloading its files would, and also appends it to applied. A test can then
        // count how often a preset or slot was applied, for example two after switching to A and
        // then back to B.
        library.setCallbacks([this] { return extraData; },
                             [this](const juce::StringArray& data) {
                                 extraData = data;
                                 applied.push_back(data);
                             });
    }

    // Reads the tree as it stands now; set() has already forced the flush, so the copy holds the
    // latest plain values.
    juce::ValueTree liveState() { return processor.parameters.copyState(); }

    // Sets "input" before saving so that the stored state carries it, and returns the id the
    // library assigned: 101, 102, ... in a fresh folder, or the smallest free one after a delete.
    int addPreset(const juce::String& name, float input)
    {
        processor.set("input", input);
        return library.addUserPreset(name, liveState(), extraData).id;
    }

    // The library under test, bound in the constructor to the processor's tree and to this
    // struct's fake extra data.
    PresetsLibrary library;
    ParameterTreeProcessor processor;
    // The processor's faked extra data as key/value pairs such as {"modelFile", "/a.nam"}. The
    // library reads it and overwrites it through the callbacks.
    juce::StringArray extraData;
    // Each StringArray the library applied, in order. It stays empty while a switch or a listing
    // applies nothing.
    std::vector<juce::StringArray> applied;
};

// Serialises a throwaway processor's tree, with "input" set to the given value, into the bytes a
// factory entry carries.
juce::MemoryBlock serialisedStateWithInput(float input)
{
    ParameterTreeProcessor source;
    source.set("input", input);
    juce::MemoryBlock block;
    {
        // The inner scope ends the stream before the block is returned, so the block holds exactly
        // what was written. Passing false starts the writing at the block's beginning.
        juce::MemoryOutputStream out(block, false);
        source.parameters.copyState().writeToStream(out);
    }
    return block;
}

// Finds the tree child whose "id" property matches. This tells a parameter that was dropped
// (nullopt) from one stored as 0.
std::optional<double> parameterIn(const juce::ValueTree& state, const juce::String& id)
{
    const auto child = state.getChildWithProperty("id", id);
    return child.isValid() ? std::optional<double>(static_cast<double>(child["value"])) : std::nullopt;
}

// Runs body in a forked child that never returns into the test runner. Only for a process that
// has not started the framework: a child copies one thread, and locks that other threads held at
// the fork stay held in it for ever. The child starts the framework itself when it needs it.
template <typename Body> pid_t runInChild(Body&& body)
{
    // On failure fork gives -1, which is handed back like a pid.
    const pid_t pid = fork();

    // Only the child takes this branch; it runs the body on its one copied thread.
    if (pid == 0) {
        body();
        // _exit skips static destructors and exit handlers, so the child never runs the rest of
        // the test binary or reports its results. Status 0 means only that the body returned.
        _exit(0);
    }

    return pid;
}

// Null while the child runs; then whether it exited with status 0.
std::optional<bool> finishedCleanly(pid_t pid)
{
    // WNOHANG makes waitpid return 0 at once while the child still runs. Once a result comes back
    // the child has been reaped, so callers must not ask again for the same pid.
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid)
        return std::nullopt;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// True when the text is a whole preset file named presetName whose "modelFile" is one character
// repeated expectedLength times.
bool isWholePresetFile(const juce::String& text, const juce::String& presetName, int expectedLength)
{
    const auto json = juce::JSON::parse(text);
    const auto model = json["modelFile"].toString();
    // containsOnly of the first character catches a file mixing two writers' contents. For example
    // 200000 'a' characters pass, while 100000 'a' followed by 'b' characters fail, as does any
    // length other than expectedLength.
    return json.isObject() && json["presetName"].toString() == presetName && model.length() == expectedLength &&
           model.containsOnly(model.substring(0, 1));
}

// A presets folder of the test's own, and a shared data lock of its own: test processes run in
// parallel, and a lock shared between them would make them wait on each other.
class PresetsFolderTest : public ::testing::Test {
protected:
    // The lock file lies beside the folder rather than inside it, so it is deleted on its own.
    void TearDown() override
    {
        folder.deleteRecursively();
        lockFile.deleteFile();
    }

    // Each call makes a new library instance over the folder, sharing this fixture's lock and
    // factory list. useFactoryPresets must run before open() for the factory presets to be listed.
    std::unique_ptr<BoundLibrary> open(const juce::File& presetsFolder)
    {
        return std::make_unique<BoundLibrary>(presetsFolder, lock, factory);
    }
    std::unique_ptr<BoundLibrary> open() { return open(folder); }

    // Factory presets "F1" and "F2" whose "input" is 1 and 2.
    void useFactoryPresets()
    {
        // factoryData owns the bytes the entries below point at. It must outlive factory and must
        // not be reassigned once the entries are built.
        factoryData = {serialisedStateWithInput(1.0f), serialisedStateWithInput(2.0f)};
        // Ids follow list order: F1 is 1 and F2 is 2, after the default at 0.
        factory = {{"F1", factoryData[0].getData(), factoryData[0].getSize()},
                   {"F2", factoryData[1].getData(), factoryData[1].getSize()}};
    }

    // folder, lockFile and lock are declared in this order because each initialiser uses the
    // member before it.
    juce::File folder {juce::String(vantrel::test::makeTemporaryFolder("vantrel-presets"))};
    // The lock file is named after the folder, for example "vantrel-presets-x" becomes
    // "vantrel-presets-x.lock", so each test gets its own.
    juce::File lockFile {folder.getSiblingFile(folder.getFileName() + ".lock")};
    ZelvoSystem::SharedDataLock lock {lockFile};
    std::vector<juce::MemoryBlock> factoryData;
    std::vector<FactoryPresetEntry> factory;
};

class PresetsLibraryTest : public PresetsFolderTest {
protected:
    // Keeps the framework running for the whole test. It is built after the base's members and
    // destroyed before them.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
};

// Tests that fork: this process starts the framework only once its children exist.
class PresetsAcrossProcessesTest : public PresetsFolderTest { };

TEST_F(PresetsLibraryTest, SavedUserPresetIsReadBackByANewInstance)
{
    // Key/value pairs, as the library's extra-data callbacks exchange them.
    const juce::StringArray files {"modelFile", "/amps/a.nam", "irFile", "/cabs/b.wav"};
    {
        auto first = open();
        first->extraData = files;
        first->processor.set("eqActive", 1.0f);
        // The scope ends here, so the first instance is destroyed before the file is read and a
        // new instance reads it.
        EXPECT_EQ(first->addPreset("Crunch", 4.5f), 101);
    }

    // Name first, then the extra data, then the parameters in the tree's order.
    const auto text = folder.getChildFile("Crunch.preset").loadFileAsString();
    // The expected order in the file: the name, then the extra-data keys, then each parameter id
    // in the tree's order.
    juce::StringArray keys {"presetName", "modelFile", "irFile"};
    for (const auto& child : ParameterTreeProcessor().parameters.copyState())
        keys.add(child["id"].toString());
    // Three fixed keys plus the processor's three parameters.
    ASSERT_EQ(keys.size(), 6);
    int previous = -1;
    for (const auto& key : keys) {
        // Searching for the quoted key avoids matching it inside another word. A key that is
        // missing gives -1 and fails the comparison.
        const int position = text.indexOf(key.quoted());
        EXPECT_GT(position, previous) << key;
        previous = position;
    }

    // The new instance lists the file when it is built, but listing applies nothing, so "input"
    // keeps its default of 0.
    auto second = open();
    ASSERT_EQ(second->library.getUserList().size(), 1u);
    EXPECT_EQ(second->library.getUserList()[0].name, "Crunch");
    EXPECT_NEAR(second->processor.value("input"), 0.0f, tolerance);

    second->library.loadPreset(101, true);
    EXPECT_EQ(second->library.currentPreset().name, "Crunch");
    EXPECT_TRUE(second->library.isUserPreset());
    EXPECT_NEAR(second->processor.value("input"), 4.5f, tolerance);
    EXPECT_NEAR(second->processor.value("eqActive"), 1.0f, tolerance);
    // Loading passes the saved files to the setter exactly once.
    ASSERT_EQ(second->applied.size(), 1u);
    EXPECT_EQ(second->applied[0], files);
    EXPECT_FALSE(second->library.isModified());
}

TEST_F(PresetsLibraryTest, ScanListsReadableFilesAndLeavesTheRestUntouched)
{
    struct FileCase {
        const char* fileName;
        juce::String content;
        const char* listedAs;  // nullptr: skipped
    };
    // "gone" is no parameter of the processor and "threshold" is null. A file without "presetName"
    // is listed under its file name without the extension. A non-".preset" file is not listed even
    // though it holds valid JSON.
    const FileCase cases[] = {
        {"file-name.preset",
         R"({"presetName": "Shown Name", "irFile": "/c.wav", "input": 3, "gone": 1, "threshold": null})", "Shown Name"},
        {"no-name.preset", R"({"input": -2})", "no-name"},
        {"empty.preset", "", nullptr},
        {"garbage.preset", "not json at all", nullptr},
        {"truncated.preset", R"({"presetName": "Cut", "input": 1.5)", nullptr},
        {"notes.txt", R"({"presetName": "Text"})", nullptr},
        // Deep enough to exhaust the stack of a recursive parser.
        {"nested.preset", juce::String::repeatedString("[", 100000), nullptr},
    };

    // The folder is made before any file is written into it.
    folder.createDirectory();
    for (const auto& c : cases)
        ASSERT_TRUE(folder.getChildFile(c.fileName).replaceWithText(c.content));

    auto bound = open();

    std::map<juce::String, PresetsLibrary::Preset> listed;
    std::set<int> ids;
    for (const auto& preset : bound->library.getUserList()) {
        listed[preset.name] = preset;
        ids.insert(preset.id);
    }

    std::set<juce::String> expectedNames;
    for (const auto& c : cases)
        if (c.listedAs != nullptr)
            expectedNames.insert(c.listedAs);
    std::set<juce::String> listedNames;
    for (const auto& [name, preset] : listed)
        listedNames.insert(name);
    EXPECT_EQ(listedNames, expectedNames);
    // Only the two readable files take ids, 101 and 102; the skipped files use none.
    EXPECT_EQ(ids, (std::set<int> {101, 102}));

    // Unknown ids are dropped; a null value becomes the parameter's plain default.
    const auto& shown = listed["Shown Name"];
    EXPECT_EQ(parameterIn(shown.state, "input"), 3.0);
    // -80 is the "threshold" default in ParameterTreeProcessor's layout.
    EXPECT_EQ(parameterIn(shown.state, "threshold"), -80.0);
    EXPECT_FALSE(parameterIn(shown.state, "gone").has_value());
    EXPECT_EQ(shown.extraData, juce::StringArray({"irFile", "/c.wav"}));

    // Each file keeps its exact content, including the ones that could not be read.
    for (const auto& c : cases)
        EXPECT_EQ(folder.getChildFile(c.fileName).loadFileAsString(), c.content) << c.fileName;
}

TEST_F(PresetsLibraryTest, NamesWithTheSameLegalFileNameShareOneFile)
{
    {
        auto bound = open();
        // "Lead: Solo" and "Lead Solo" are stored as the same file, "Lead Solo.preset", as the
        // checks below show.
        bound->addPreset("Lead: Solo", 1.0f);
        const auto* stored = bound->library.findUserPresetClashingWith("Lead Solo");
        ASSERT_NE(stored, nullptr) << "the interface asks this before saving under a name";
        EXPECT_EQ(stored->name, "Lead: Solo");
        EXPECT_EQ(bound->library.findUserPresetClashingWith("Lead"), nullptr);
        // Overwrites the shared file. Both entries stay in this session's list until the folder is
        // read again.
        bound->addPreset("Lead Solo", 2.0f);
        EXPECT_EQ(bound->library.getUserList().size(), 2u);
    }

    const auto files = folder.findChildFiles(juce::File::findFiles, false, "*.preset");
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].getFileName(), "Lead Solo.preset");

    auto reopened = open();
    ASSERT_EQ(reopened->library.getUserList().size(), 1u);
    EXPECT_EQ(reopened->library.getUserList()[0].name, "Lead Solo");
    // Only the later save survives in the file, so its input is 2.
    EXPECT_NEAR(*parameterIn(reopened->library.getUserList()[0].state, "input"), 2.0, tolerance);
}

TEST_F(PresetsLibraryTest, DeletingTakesThePrecedingPresetAndFreesItsId)
{
    auto bound = open();
    EXPECT_EQ(bound->addPreset("A", 1.0f), 101);
    EXPECT_EQ(bound->addPreset("B", 2.0f), 102);
    EXPECT_EQ(bound->addPreset("C", 3.0f), 103);

    bound->library.loadPreset(102, true);
    int changes = 0;
    bound->library.onChange = [&changes] { ++changes; };
    // Deleting B (102) makes the preceding user preset A (101) current.
    EXPECT_TRUE(bound->library.deleteCurrentPreset());
    EXPECT_EQ(bound->library.getCurrentPresetId(), 101);
    EXPECT_FALSE(folder.getChildFile("B.preset").exists());
    EXPECT_NEAR(bound->processor.value("input"), 2.0f, tolerance) << "deleting applies nothing";
    EXPECT_EQ(changes, 1) << "the preset now current is announced";
    EXPECT_TRUE(bound->library.isModified()) << "what plays is B's sound, not A's";
    bound->library.onChange = nullptr;

    // After deleting 102 the ids in use are 101 and 103, so 102 is reused.
    EXPECT_EQ(bound->addPreset("D", 4.0f), 102) << "smallest free id";

    bound->library.loadPreset(101, true);
    EXPECT_TRUE(bound->library.deleteCurrentPreset());
    // With no factory presets, the preset before the first user preset is the default, id 0.
    EXPECT_EQ(bound->library.getCurrentPresetId(), 0);
    EXPECT_EQ(bound->library.currentPreset().name, "default");

    EXPECT_FALSE(bound->library.deleteCurrentPreset()) << "the default cannot be deleted";
    // A and B are gone; C (103) and D (102) remain.
    EXPECT_EQ(bound->library.getUserList().size(), 2u);
}

TEST_F(PresetsLibraryTest, UpdateAndDeleteActOnTheFileThePresetWasReadFrom)
{
    const auto file = folder.getChildFile("renamed by hand.preset");
    ASSERT_TRUE(file.replaceWithText(R"({"presetName": "Shown", "input": 1.0})"));
    auto bound = open();
    ASSERT_EQ(bound->library.getUserList().size(), 1u);
    // The preset is listed under "Shown", so it is found by its id rather than by the file name.
    bound->library.loadPreset(bound->library.getUserList()[0].id, true);

    bound->processor.set("input", 5.0f);
    bound->library.updateCurrentUserPreset(bound->liveState(), bound->extraData);
    const auto files = folder.findChildFiles(juce::File::findFiles, false, "*.preset");
    ASSERT_EQ(files.size(), 1) << "an update writes no second file";
    EXPECT_EQ(files[0], file);
    // The value is read straight from the hand-named file, which proves the update went there.
    EXPECT_NEAR(static_cast<double>(juce::JSON::parse(file)["input"]), 5.0, tolerance);

    EXPECT_TRUE(bound->library.deleteCurrentPreset());
    EXPECT_FALSE(file.exists()) << "a deleted preset would come back at the next start";
    EXPECT_TRUE(open()->library.getUserList().empty());
}

TEST_F(PresetsLibraryTest, NextAndPreviousCrossBetweenFactoryAndUserLists)
{
    useFactoryPresets();
    // Expected "input" per id: the default keeps the processor's default of 0, the factory presets
    // hold 1 and 2, and the user presets are saved with 11 and 12 below.
    const std::map<int, float> inputOf {{0, 0.0f}, {1, 1.0f}, {2, 2.0f}, {101, 11.0f}, {102, 12.0f}};

    struct Step {
        bool withUserPresets;
        int from;
        bool next;
        int expected;
    };
    const Step steps[] = {
        {true, 102, true, 0},  // last user preset wraps to the default
        {true, 2, true, 101},  // last factory preset goes on to the users
        {true, 0, true, 1},    {true, 101, true, 102},
        {true, 0, false, 102},  // before the default: the last user preset
        {true, 101, false, 2}, {false, 2, true, 0},  // no user presets: wraps within the factory list
        {false, 0, false, 2},
    };

    for (const auto& step : steps) {
        // A fresh folder for each step, so user presets from earlier steps are not listed.
        auto bound = open(folder.getNonexistentChildFile("step", ""));
        if (step.withUserPresets) {
            bound->addPreset("U1", 11.0f);
            bound->addPreset("U2", 12.0f);
        }

        bound->library.loadPreset(step.from, false);
        // Moves the sound away before navigating. The later check on "input" then shows the target
        // preset was applied and not merely selected.
        bound->processor.set("input", -5.0f);
        step.next ? bound->library.nextPreset() : bound->library.previousPreset();

        const auto description = ::testing::Message() << (step.next ? "next" : "previous") << " from " << step.from;
        EXPECT_EQ(bound->library.getCurrentPresetId(), step.expected) << description;
        EXPECT_NEAR(bound->processor.value("input"), inputOf.at(step.expected), tolerance) << description;
        EXPECT_FALSE(bound->library.isModified()) << description;
    }
}

TEST_F(PresetsLibraryTest, ParameterChangesSetTheModifiedFlagUntilSavedOrLoaded)
{
    auto bound = open();
    int changes = 0;
    bound->library.onChange = [&changes] { ++changes; };

    bound->processor.set("input", 3.0f);
    EXPECT_TRUE(bound->library.isModified());
    // One announcement: the flag turning on.
    EXPECT_EQ(changes, 1);
    bound->processor.set("input", 4.0f);
    EXPECT_EQ(changes, 1) << "only the first change is announced";

    // Saved with empty extra data.
    const int id = bound->library.addUserPreset("Mine", bound->liveState(), {}).id;
    bound->library.loadPreset(id, true);
    EXPECT_FALSE(bound->library.isModified());

    bound->processor.set("input", 5.0f);
    EXPECT_TRUE(bound->library.isModified());
    bound->library.updateCurrentUserPreset(bound->liveState(), {"modelFile", "/new.nam"});
    EXPECT_FALSE(bound->library.isModified());

    const auto saved = juce::JSON::parse(folder.getChildFile("Mine.preset"));
    EXPECT_NEAR(static_cast<double>(saved["input"]), 5.0, tolerance);
    EXPECT_EQ(saved["modelFile"].toString(), "/new.nam");
}

TEST_F(PresetsLibraryTest, SlotsKeepTwoStatesAndSwitchBetweenThem)
{
    auto bound = open();
    auto& library = bound->library;
    bound->processor.set("input", 1.0f);
    bound->extraData = {"modelFile", "/a.nam"};

    // The first switch to B keeps the sound and applies nothing.
    library.switchToSlot(PresetsLibrary::slotB);
    EXPECT_EQ(library.getCurrentSlot(), PresetsLibrary::slotB);
    EXPECT_NEAR(bound->processor.value("input"), 1.0f, tolerance) << "the first switch keeps the sound";
    EXPECT_TRUE(bound->applied.empty());

    bound->processor.set("input", 5.0f);
    bound->extraData = {"modelFile", "/b.nam"};

    // Applies A's stored state and files: applied now has one entry.
    library.switchToSlot(PresetsLibrary::slotA);
    EXPECT_NEAR(bound->processor.value("input"), 1.0f, tolerance);
    EXPECT_EQ(bound->extraData, juce::StringArray({"modelFile", "/a.nam"}));

    library.switchToSlot(PresetsLibrary::slotB);
    EXPECT_NEAR(bound->processor.value("input"), 5.0f, tolerance);
    EXPECT_EQ(bound->extraData, juce::StringArray({"modelFile", "/b.nam"}));

    library.switchToSlot(PresetsLibrary::slotB);
    EXPECT_EQ(bound->applied.size(), 2u) << "switching to the current slot does nothing";

    // Copies the current slot B into A without applying anything, so the sound stays at 5.
    library.copyToOtherSlot();
    EXPECT_NEAR(bound->processor.value("input"), 5.0f, tolerance);
    bound->processor.set("input", 7.0f);
    // Applying A brings back B's copy, with input 5 and "/b.nam", and not the 7 set on B
    // afterwards.
    library.switchToSlot(PresetsLibrary::slotA);
    EXPECT_NEAR(bound->processor.value("input"), 5.0f, tolerance) << "A now holds the copy of B";
    EXPECT_EQ(bound->extraData, juce::StringArray({"modelFile", "/b.nam"}));
}

TEST_F(PresetsLibraryTest, StateMembersNameTheCurrentPreset)
{
    useFactoryPresets();
    auto bound = open();
    bound->addPreset("U1", 11.0f);
    bound->library.loadPreset(101, true);
    bound->processor.set("input", 12.0f);

    // The var holds the new object, so it is freed with written.
    const juce::var written(new juce::DynamicObject());
    bound->library.writeStateMembers(*written.getDynamicObject());
    // Passing true writes all on one line, so the whole object compares as one string.
    EXPECT_EQ(juce::JSON::toString(written, true),
              R"({"presetName": "U1", "userPreset": true, "modifiedPreset": true})");

    struct ReadCase {
        const char* state;
        int currentBefore;
        int currentAfter;
        bool modifiedAfter;
    };
    // Cases per row: the named user preset is selected; a name without "userPreset" is looked up
    // among the factory presets; a name not found leaves or sets the id as the table shows; a
    // state without a name changes only the modified flag.
    const ReadCase cases[] = {
        {R"({"presetName": "U1", "userPreset": true, "modifiedPreset": false, "input": 3})", 0, 101, false},
        {R"({"presetName": "F1", "input": 3})", 101, 1, false},  // absent means factory
        {R"({"presetName": "U1", "userPreset": false, "input": 3})", 0, 0, false},  // not a factory name
        {R"({"presetName": "default", "userPreset": false, "input": 3})", 101, 101, false},
        {R"({"presetName": "Deleted", "userPreset": true, "input": 3})", 101, 101, false},
        {R"({"modifiedPreset": true, "input": 3})", 2, 2, true},
    };

    for (const auto& c : cases) {
        // Each case starts from a known preset with the flag cleared, so a member left unread
        // would show.
        bound->library.loadPreset(c.currentBefore, false);
        bound->library.setModified(false);
        const auto state = juce::JSON::parse(c.state);

        bound->library.readStateMembers(*state.getDynamicObject());

        EXPECT_EQ(bound->library.getCurrentPresetId(), c.currentAfter) << c.state;
        EXPECT_EQ(bound->library.isModified(), c.modifiedAfter) << c.state;
        // Reading takes the preset members out of the object and leaves only the parameters.
        EXPECT_EQ(juce::JSON::toString(state, true), R"({"input": 3})") << c.state;
    }
}

TEST_F(PresetsLibraryTest, ProgramsAreTheFactoryList)
{
    useFactoryPresets();
    auto bound = open();
    auto& library = bound->library;
    bound->addPreset("U1", 11.0f);

    // Three programs: the default, F1 and F2. User presets are not counted.
    EXPECT_EQ(library.getNumPrograms(), 3);
    EXPECT_EQ(library.getProgramName(0), "default");
    EXPECT_EQ(library.getProgramName(2), "F2");
    // An index past the last program gives an empty name.
    EXPECT_EQ(library.getProgramName(3), "");

    library.loadPreset(101, true);
    EXPECT_EQ(library.getCurrentProgram(), 0) << "a user preset is no program";

    // 0, an index past the end and a negative index all leave the user preset current and its
    // sound untouched.
    for (const int ignored : {0, 3, -1}) {
        library.setCurrentProgram(ignored);
        EXPECT_EQ(library.getCurrentPresetId(), 101) << ignored;
        EXPECT_NEAR(bound->processor.value("input"), 11.0f, tolerance) << ignored;
    }

    // Program 2 is F2, whose "input" is 2.
    library.setCurrentProgram(2);
    EXPECT_EQ(library.getCurrentProgram(), 2);
    EXPECT_NEAR(bound->processor.value("input"), 2.0f, tolerance);
}

TEST_F(PresetsAcrossProcessesTest, ConcurrentWritersNeverLeaveAPartialFile)
{
    // A very long path makes each file large, so a reader catching a write in progress would see a
    // torn file.
    constexpr int modelPathLength = 200000;
    constexpr int rounds = 60;

    // Two instances in two processes save the same preset again and again, each with its own
    // content, while this process keeps reading the file.
    auto writer = [this](char fill) {
        // The inner lambda runs in a forked child. It starts the framework there, as runInChild
        // requires, and opens its own library over the same folder.
        return [this, fill] {
            juce::ScopedJuceInitialiser_GUI juceRuntime;
            auto bound = open();
            bound->extraData = {"modelFile",
                                juce::String::repeatedString(juce::String::charToString(fill), modelPathLength)};
            // Both children add "Shared" under the same name, so they keep rewriting the same
            // "Shared.preset".
            bound->library.loadPreset(bound->addPreset("Shared", 1.0f), false);
            for (int i = 0; i < rounds; ++i)
                bound->library.updateCurrentUserPreset(bound->liveState(), bound->extraData);
        };
    };

    // The parent starts no framework until both children exist, since this fixture has none.
    std::map<pid_t, std::optional<bool>> children;
    children[runInChild(writer('a'))] = std::nullopt;
    children[runInChild(writer('b'))] = std::nullopt;

    int reads = 0;
    int partial = 0;
    const auto file = folder.getChildFile("Shared.preset");
    // Reads for as long as any child runs. Each pass ends by polling each child that has not yet
    // given a result.
    for (bool running = true; running;) {
        if (file.exists()) {
            ++reads;
            if (!isWholePresetFile(file.loadFileAsString(), "Shared", modelPathLength))
                ++partial;
        }
        running = false;
        for (auto& [pid, result] : children) {
            // Polls a child only until it reports, because waitpid reaps it on the first result.
            if (!result.has_value())
                result = finishedCleanly(pid);
            running = running || !result.has_value();
        }
    }

    // The loop ends only when every child has a result, so dereferencing is valid here.
    for (const auto& [pid, result] : children)
        EXPECT_TRUE(*result) << "writer " << pid;
    EXPECT_GT(reads, 0);
    EXPECT_EQ(partial, 0) << "of " << reads << " reads";
    EXPECT_TRUE(isWholePresetFile(file.loadFileAsString(), "Shared", modelPathLength));
    // The saves leave no temporary file behind.
    EXPECT_TRUE(folder.findChildFiles(juce::File::findFiles, false, "*.tmp").isEmpty());
}

TEST_F(PresetsAcrossProcessesTest, DyingMidSaveKeepsTheEarlierFile)
{
    // The child saves the preset once, then may not write a single byte to any file, so the
    // kernel kills it (SIGXFSZ) at the first write of the second save, after the file was opened.
    const pid_t child = runInChild([this] {
        juce::ScopedJuceInitialiser_GUI juceRuntime;
        auto bound = open();
        bound->extraData = {"modelFile", "/amps/first.nam"};
        bound->library.loadPreset(bound->addPreset("Kept", 3.0f), false);

        // {0, 0} sets both the soft and the hard limit to zero.
        const rlimit noCore {0, 0};
        const rlimit noFileWrites {0, 0};
        // No core file is written when the child is killed.
        setrlimit(RLIMIT_CORE, &noCore);
        // With a file-size limit of zero, the first write that grows any file raises SIGXFSZ.
        setrlimit(RLIMIT_FSIZE, &noFileWrites);
        std::signal(SIGXFSZ, SIG_DFL);  // may be inherited as ignored, which would only fail the write
        bound->extraData = {"modelFile", "/amps/second.nam"};
        bound->library.updateCurrentUserPreset(bound->liveState(), bound->extraData);
    });
    int status = 0;
    // Blocks until the child ends, then checks that the signal and not an exit ended it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the save did not die part-way";

    // The framework starts only now, after the only child has been reaped.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    auto reopened = open();
    // A temporary file left by the killed save is not listed.
    ASSERT_EQ(reopened->library.getUserList().size(), 1u) << "a stray temporary file is no preset";
    const auto& kept = reopened->library.getUserList()[0];
    EXPECT_EQ(kept.name, "Kept");
    EXPECT_EQ(kept.extraData, juce::StringArray({"modelFile", "/amps/first.nam"}));
    EXPECT_NEAR(*parameterIn(kept.state, "input"), 3.0, tolerance);
}

TEST_F(PresetsLibraryTest, AFailedWriteIsReportedAndKeepsTheModifiedMark)
{
    auto bound = open();
    bound->library.loadPreset(bound->addPreset("Kept", 3.0f), true);
    bound->processor.set("input", 4.0f);
    ASSERT_TRUE(bound->library.isModified());

    // A folder where the file goes: nothing can replace it (the tests may run as root, for
    // whom permissions would not stop the write).
    const auto file = folder.getChildFile("Kept.preset");
    // Replaces the preset file with a directory of the same name.
    ASSERT_TRUE(file.deleteFile());
    ASSERT_TRUE(file.createDirectory());
    // The update reports failure through its result.
    EXPECT_FALSE(bound->library.updateCurrentUserPreset(bound->liveState(), bound->extraData));
    EXPECT_TRUE(bound->library.isModified()) << "the change is not stored, so it stays marked";

    // Adding under the same name reports that the file was not written.
    const auto added = bound->library.addUserPreset("Kept", bound->liveState(), bound->extraData);
    EXPECT_FALSE(added.written);
    // The failed add still joins the list beside the first "Kept".
    EXPECT_EQ(bound->library.getUserList().size(), 2u) << "kept in the list for this session";
}

TEST_F(PresetsLibraryTest, ShortWriteKeepsTheEarlierFile)
{
    auto bound = open();
    // A path of 200 characters makes the file longer than the 100 bytes the child may write.
    bound->extraData = {"modelFile", "/amps/" + juce::String::repeatedString("a", 200) + ".nam"};
    bound->library.loadPreset(bound->addPreset("Kept", 3.0f), false);
    const auto file = folder.getChildFile("Kept.preset");
    const auto before = file.loadFileAsString();
    ASSERT_GT(before.getNumBytesAsUTF8(), 100u);

    // A disk that fills up part-way: the kernel accepts the first 100 bytes of the write and
    // refuses the rest (with SIGXFSZ ignored, a further write fails instead of killing).
    const pid_t child = runInChild([&bound] {
        // Any write past byte 100 of any file fails.
        const rlimit hundredBytes {100, 100};
        setrlimit(RLIMIT_FSIZE, &hundredBytes);
        // With SIGXFSZ ignored, the write that crosses the limit returns an error and the child
        // goes on to return normally.
        std::signal(SIGXFSZ, SIG_IGN);
        bound->extraData = {"modelFile", "/amps/" + juce::String::repeatedString("b", 200) + ".nam"};
        bound->library.updateCurrentUserPreset(bound->liveState(), bound->extraData);
    });
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Status 0 means the save returned after the short write, rather than being killed.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save was killed, not cut short";

    EXPECT_EQ(file.loadFileAsString(), before);
    // The folder holds only the preset file, with no temporary file beside it.
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, "*").size(), 1) << "no temporary file is left";
}

TEST_F(PresetsLibraryTest, SlotsRememberThePresetTheirSettingsCameFrom)
{
    auto bound = open();
    auto& library = bound->library;
    const int clean = bound->addPreset("Clean", 1.0f);
    const int lead = bound->addPreset("Lead", 2.0f);
    // True when the current id, the modified flag and "input" all match.
    const auto shows = [&](int id, bool modified, float input) {
        return library.getCurrentPresetId() == id && library.isModified() == modified &&
               std::abs(bound->processor.value("input") - input) < tolerance;
    };

    // Slot A gets Clean; after switching, slot B gets Lead.
    library.loadPreset(clean, true);
    library.switchToSlot(PresetsLibrary::slotB);
    library.loadPreset(lead, true);
    library.switchToSlot(PresetsLibrary::slotA);
    EXPECT_TRUE(shows(clean, false, 1.0f)) << "A plays Clean's sound under Clean's name";

    library.switchToSlot(PresetsLibrary::slotB);
    EXPECT_TRUE(shows(lead, false, 2.0f));
    // Changes B's sound; the switches below must keep both the change and its mark.
    bound->processor.set("input", 7.0f);
    library.switchToSlot(PresetsLibrary::slotA);
    library.switchToSlot(PresetsLibrary::slotB);
    EXPECT_TRUE(shows(lead, true, 7.0f)) << "B's change is still marked";

    // Clean saved from B with another sound: A's copy of the old Clean no longer matches it.
    library.loadPreset(clean, true);
    bound->processor.set("input", 3.0f);
    // Rewrites Clean with input 3, while A still holds Clean's old sound with input 1.
    library.updateCurrentUserPreset(bound->liveState(), bound->extraData);
    library.switchToSlot(PresetsLibrary::slotA);
    EXPECT_TRUE(shows(clean, true, 1.0f));

    // Copies A (Clean, modified, input 1) into B before A loads Lead.
    library.copyToOtherSlot();
    library.loadPreset(lead, true);
    library.switchToSlot(PresetsLibrary::slotB);
    EXPECT_TRUE(shows(clean, true, 1.0f)) << "the copy carries the preset and its mark";

    // Lead deleted from B while A still holds it: A comes back as a modified default.
    library.loadPreset(lead, true);
    // Lead is deleted from B while A still holds it.
    library.deleteCurrentPreset();
    library.switchToSlot(PresetsLibrary::slotA);
    // A falls back to the default, id 0, marked modified, keeping Lead's sound of 2.
    EXPECT_TRUE(shows(0, true, 2.0f));
}

TEST_F(PresetsLibraryTest, UserPresetsAreListedByNameIgnoringCaseWithNumbersInOrder)
{
    const struct {
        std::vector<const char*> added;
        std::vector<const char*> listed;
    } cases[] = {
        {{"b", "C", "a"}, {"a", "b", "C"}},
        {{"Lead 10", "lead 2", "Lead 1"}, {"Lead 1", "lead 2", "Lead 10"}},
        {{"Zeta", "alpha", "Beta 3", "beta 20", "10 Clean", "9 Clean"},
         {"9 Clean", "10 Clean", "alpha", "Beta 3", "beta 20", "Zeta"}},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case, so earlier names are not listed.
        const auto presetsFolder = folder.getNonexistentChildFile("sorted", "");
        const auto namesIn = [](const PresetsLibrary& library) {
            std::vector<juce::String> names;
            for (const auto& preset : library.getUserList())
                names.push_back(preset.name);
            return names;
        };
        const std::vector<juce::String> expected(c.listed.begin(), c.listed.end());
        {
            auto bound = open(presetsFolder);
            for (const auto* name : c.added)
                bound->addPreset(name, 1.0f);
            // The order after adding must match the order after reading the files back below.
            EXPECT_EQ(namesIn(bound->library), expected) << "as added: " << c.added[0];
        }
        EXPECT_EQ(namesIn(open(presetsFolder)->library), expected) << "as read: " << c.added[0];
    }
}

TEST_F(PresetsLibraryTest, ANameClashesWithTheSameNameOrTheSameFile)
{
    ASSERT_TRUE(folder.createDirectory());
    // A file whose name differs from the preset name inside it.
    ASSERT_TRUE(folder.getChildFile("renamed by hand.preset").replaceWithText(R"({"presetName": "Shown"})"));
    auto bound = open();
    bound->addPreset("Lead", 1.0f);
    bound->addPreset("a/b", 1.0f);
    // Lead's id, used below to check that a preset is not reported as clashing with itself.
    const int lead = bound->library.findUserPresetClashingWith("Lead")->id;

    // "lead" differs in case, so on this system it is another file. "ab" and "a:b" map to the same
    // file as "a/b". "renamed by hand" clashes with "Shown" through its file name.
    const std::pair<const char*, const char*> cases[] = {
        {"Lead", "Lead"},   {"lead", nullptr},  // another file on this system
        {"ab", "a/b"},      {"a:b", "a/b"},  // the same file
        {"Shown", "Shown"}, {"renamed by hand", "Shown"},
        {"Other", nullptr},
    };
    for (const auto& [name, clashing] : cases) {
        const auto* found = bound->library.findUserPresetClashingWith(name);
        EXPECT_EQ(found != nullptr ? found->name : juce::String("(none)"),
                  clashing != nullptr ? juce::String(clashing) : juce::String("(none)"))
            << name;
    }
    // The second argument leaves that id out of the search.
    EXPECT_EQ(bound->library.findUserPresetClashingWith("Lead", lead), nullptr) << "a preset never clashes with itself";
}

TEST_F(PresetsLibraryTest, ReplacingKeepsTheFileAndRenamingMovesIt)
{
    ASSERT_TRUE(folder.createDirectory());
    const auto handRenamed = folder.getChildFile("renamed by hand.preset");
    ASSERT_TRUE(handRenamed.replaceWithText(R"({"presetName": "Shown", "input": 1.0})"));
    auto bound = open();
    auto& library = bound->library;
    // Before "Zed" is added, the only user preset is the hand-named "Shown".
    const int shown = library.getUserList().front().id;
    const int zed = bound->addPreset("Zed", 2.0f);

    bound->processor.set("input", 5.0f);
    // Replacing by id writes into the file the preset was read from, not into "Shown.preset".
    ASSERT_TRUE(library.replaceUserPreset(shown, "Shown", bound->liveState(), {"modelFile", "/new.nam"}));
    EXPECT_NEAR(static_cast<double>(juce::JSON::parse(handRenamed)["input"]), 5.0, tolerance);
    EXPECT_EQ(juce::JSON::parse(handRenamed)["modelFile"].toString(), "/new.nam");
    // The hand-named file and "Zed.preset", with no third file.
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, "*.preset").size(), 2);

    library.loadPreset(zed, true);
    ASSERT_TRUE(library.renameCurrentUserPreset("Alpha"));
    EXPECT_FALSE(folder.getChildFile("Zed.preset").exists());
    EXPECT_EQ(juce::JSON::parse(folder.getChildFile("Alpha.preset"))["presetName"].toString(), "Alpha");
    // "Alpha" sorts before "Shown", so it is listed first.
    EXPECT_EQ(library.getUserList().front().name, "Alpha") << "listed by its new name";
    EXPECT_EQ(library.currentPreset().name, "Alpha");
    EXPECT_NEAR(*parameterIn(library.currentPreset().state, "input"), 2.0, tolerance);

    // "Al/pha" maps to "Alpha.preset", so the rename rewrites that file in place.
    ASSERT_TRUE(library.renameCurrentUserPreset("Al/pha"));
    EXPECT_EQ(juce::JSON::parse(folder.getChildFile("Alpha.preset"))["presetName"].toString(), "Al/pha")
        << "a name with the same file name rewrites that file";

    // A directory where "Taken.preset" would go blocks the rename.
    ASSERT_TRUE(folder.getChildFile("Taken.preset").createDirectory()) << "a folder where the file goes";
    EXPECT_FALSE(library.renameCurrentUserPreset("Taken"));
    EXPECT_EQ(library.currentPreset().name, "Al/pha");
    EXPECT_TRUE(folder.getChildFile("Alpha.preset").existsAsFile()) << "a failed rename keeps the old file";
}

TEST_F(PresetsLibraryTest, ExportedSettingsReadBackAsAPreset)
{
    auto bound = open();
    bound->library.loadPreset(bound->addPreset("Crunch", 4.0f), true);
    bound->processor.set("input", 6.0f);
    bound->extraData = {"modelFile", "/amps/a.nam", "irFile", "/cabs/b.wav"};
    // Written beside the presets folder, so it is not listed as a user preset. It is deleted by
    // hand because TearDown removes only the folder and the lock file.
    const auto exported = folder.getSiblingFile(folder.getFileName() + "-shared.preset");

    ASSERT_TRUE(bound->library.exportLiveSettings(exported));
    // Read with the static reader, without any library instance.
    const auto read = PresetsLibrary::readPresetFile(exported);
    exported.deleteFile();
    ASSERT_TRUE(read.has_value());
    // The exported name is the current preset's name even though the sound was changed.
    EXPECT_EQ(read->name, "Crunch");
    EXPECT_NEAR(*parameterIn(read->state, "input"), 6.0, tolerance) << "what plays, not what was saved";
    EXPECT_EQ(read->extraData, bound->extraData);

    // A missing file reads as no preset.
    EXPECT_FALSE(PresetsLibrary::readPresetFile(folder.getChildFile("missing.preset")).has_value());
}

}  // namespace
