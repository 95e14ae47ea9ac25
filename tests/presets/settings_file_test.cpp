// Settings file: the four readable formats, JSON writing, delayed saving, failed saves,
// instances saving one file, and a shared data lock held elsewhere.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <utility>
#include <sys/resource.h>

#include "presets/settings_file.h"
#include "tests/support/temporary_folder.h"

namespace {

struct SettingsFileFixture : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce;
    // Each test gets its own new temporary folder, which the destructor removes afterwards.
    juce::File folder {juce::String(vantrel::test::makeTemporaryFolder("vantrel-settings-test"))};

    ~SettingsFileFixture() override { folder.deleteRecursively(); }

    // Tests that pass no delay call save() themselves; the delays of 1, 1500 and 60000 used below
    // exercise the delayed write.
    ZelvoSystem::SettingsFile::Options options(int saveDelay = -1)
    {
        ZelvoSystem::SettingsFile::Options result;
        result.applicationName = "Vantrel";
        result.filenameSuffix = ".cfg";
        result.folderName = folder.getFullPathName();
        result.millisecondsBeforeSaving = saveDelay;
        return result;
    }

    // The file name is applicationName followed by filenameSuffix, inside folderName.
    juce::File file() const { return folder.getChildFile("Vantrel.cfg"); }

    void writeFile(const void* data, size_t size)
    {
        // Tests write a file before any SettingsFile exists, so the folder may not have been
        // created yet.
        folder.createDirectory();
        ASSERT_TRUE(file().replaceWithData(data, size));
    }
};

// A save timer the test runs out by hand.
struct ManualSaveTimer : ZelvoSystem::SaveTimer {
    // Counts each start and keeps only the newest callback, so five changes leave a single pending
    // write.
    void start(int milliseconds, std::function<void()> expired) override
    {
        ++starts;
        delay = milliseconds;
        pending = std::move(expired);
    }
    void stop() override { pending = nullptr; }
    bool running() const { return pending != nullptr; }
    // The callback is taken out before it runs, so running() reports false afterwards unless the
    // callback starts the timer again.
    void runOut() { std::exchange(pending, nullptr)(); }

    int starts = 0;
    int delay = 0;
    std::function<void()> pending;
};

// Builds the binary key/value layout: a four-byte marker, the pair count, then each key and value
// as strings; with compress set, only the pairs after the marker are gzipped.
juce::MemoryBlock keyValueStream(const char* magic, bool compress)
{
    juce::MemoryOutputStream pairs;
    pairs.writeInt(2);
    pairs.writeString("Scale");
    pairs.writeString("1.5");
    pairs.writeString("namLibraryRoots");
    // The value contains a newline, so each format must keep it inside one value.
    pairs.writeString("/a\n/b");

    juce::MemoryOutputStream out;
    out.write(magic, 4);
    if (compress) {
        // The compressor goes out of scope before getMemoryBlock, so its destructor has flushed
        // the gzipped bytes into out.
        juce::GZIPCompressorOutputStream zipped(out);
        zipped.write(pairs.getData(), pairs.getDataSize());
    } else {
        out.write(pairs.getData(), pairs.getDataSize());
    }
    return out.getMemoryBlock();
}

TEST(SettingsFileLocation, FollowsTheOptions)
{
    ZelvoSystem::SettingsFile::Options options;
    options.applicationName = "Vantrel";
    options.filenameSuffix = ".cfg";
    // Without folderName, the file goes in a dot-folder named after the application in the home
    // folder.
    EXPECT_EQ(options.getDefaultFile(), juce::File("~/.Vantrel/Vantrel.cfg"));
    options.filenameSuffix = "settings";
    options.folderName = "/opt/x";
    // A suffix with no leading dot gets one, so "settings" gives Vantrel.settings.
    EXPECT_EQ(options.getDefaultFile(), juce::File("/opt/x/Vantrel.settings"));
    options.folderName = "conf";
    options.commonToAllUsers = true;
    // With commonToAllUsers, a relative folder name is placed under /var.
    EXPECT_EQ(options.getDefaultFile(), juce::File("/var/conf/Vantrel.settings"));
}

TEST_F(SettingsFileFixture, ReadsEveryStoredFormat)
{
    const auto plain = keyValueStream("PROP", false);
    const auto compressed = keyValueStream("CPRP", true);
    // Besides the shared values, the XML has an empty-named value and a StandAlone value holding a
    // child element, and the JSON has a StandAlone object.
    const juce::String xml = "<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"Scale\" val=\"1.5\"/>"
                             "<VALUE name=\"namLibraryRoots\" val=\"/a&#10;/b\"/><VALUE name=\"\" val=\"x\"/>"
                             "<VALUE name=\"StandAlone\"><DEVICESETUP deviceType=\"JACK\"/></VALUE></PROPERTIES>";
    const juce::String json = R"({"Scale": 1.5, "namLibraryRoots": "/a\n/b", "Bubble": true,
                                  "StandAlone": {"shouldMuteInput": false, "list": [1, 2.5]}})";

    const struct {
        const char* name;
        juce::MemoryBlock bytes;
        const char* standAlone;
    } cases[] = {
        {"key/value stream", plain, ""},
        {"compressed key/value stream", compressed, ""},
        {"XML", juce::MemoryBlock(xml.toRawUTF8(), xml.getNumBytesAsUTF8()), "<DEVICESETUP deviceType=\"JACK\"/>"},
        {"JSON", juce::MemoryBlock(json.toRawUTF8(), json.getNumBytesAsUTF8()),
         R"({"shouldMuteInput": false, "list": [1, 2.5]})"},
    };
    for (const auto& c : cases) {
        writeFile(c.bytes.getData(), c.bytes.getSize());
        ZelvoSystem::SettingsFile settings(options());
        EXPECT_TRUE(settings.isValidFile()) << c.name;
        EXPECT_EQ(settings.getValue("Scale"), "1.5") << c.name;
        EXPECT_EQ(settings.getValue("namLibraryRoots"), "/a\n/b") << c.name;
        // Nested values come back as text in their own format, XML for XML and JSON for JSON; the
        // key/value streams have no StandAlone entry, so they give an empty string.
        EXPECT_EQ(settings.getValue("StandAlone"), juce::String(c.standAlone)) << c.name;
        // The XML's empty-named value is dropped rather than stored under an empty key.
        EXPECT_FALSE(settings.containsKey("")) << c.name;
    }
}

TEST_F(SettingsFileFixture, WritesNestedJsonAsObjectsAndReadsBackTheSameText)
{
    // Single-line JSON as the framework writes it, which is how other records store theirs.
    const juce::String nested = R"({"windowX": 10, "audioSetup": {"tag": "DEVICESETUP", "attrs": {}}, "ratio": 0.1})";
    const juce::String array = R"([1, "two", [3]])";
    const juce::String brokenBrace = "{not json";
    // Too deep to parse safely: kept as text like any other value that is not JSON.
    const auto tooDeep = juce::String::repeatedString("[", 100000);
    {
        ZelvoSystem::SettingsFile settings(options());
        settings.setValue("StandAlone", nested);
        settings.setValue("list", array);
        settings.setValue("broken", brokenBrace);
        settings.setValue("deep", tooDeep);
        settings.setValue("Scale", 1.25);
        EXPECT_TRUE(settings.save());
    }

    const auto written = juce::JSON::parse(file());
    EXPECT_TRUE(written["StandAlone"].isObject());
    EXPECT_TRUE(written["list"].isArray());
    EXPECT_EQ(written["broken"].toString(), brokenBrace);
    EXPECT_EQ(written["deep"].toString(), tooDeep);
    // The file is written over several lines even though every value was set as single-line text.
    EXPECT_TRUE(file().loadFileAsString().containsChar('\n'));
    // Keys keep the order they were set in: sorted order would put Scale before StandAlone.
    EXPECT_EQ(written.getDynamicObject()->getProperties().getName(0).toString(), "StandAlone");

    ZelvoSystem::SettingsFile reread(options());
    // The nested object, written out as a JSON object, is read back as the same single-line text
    // that was set.
    EXPECT_EQ(reread.getValue("StandAlone"), nested);
    EXPECT_EQ(reread.getValue("list"), array);
    EXPECT_EQ(reread.getValue("broken"), brokenBrace);
    EXPECT_EQ(reread.getValue("deep"), tooDeep);
    EXPECT_EQ(reread.getValue("Scale"), "1.25");
}

// Two running instances on one file: each save writes only what that instance changed, so
// neither undoes the other's settings.
TEST_F(SettingsFileFixture, ASaveKeepsWhatAnotherInstanceChangedMeanwhile)
{
    {
        ZelvoSystem::SettingsFile initial(options());
        initial.setValue("Scale", 1);
        initial.setValue("Bubble", true);
        initial.setValue("recent", "a.nam");
        ASSERT_TRUE(initial.save());
    }
    ZelvoSystem::SettingsFile first(options());
    ZelvoSystem::SettingsFile second(options());

    first.setValue("namLibraryRoots", "/amps");
    first.removeValue("recent");
    second.setValue("Scale", 1.5);
    second.removeValue("Bubble");
    // second saves first, and first's later save writes only its own two changes on top of that.
    ASSERT_TRUE(second.save());
    ASSERT_TRUE(first.save());

    // Still holding the old scale and bubble flag, which it never changed, nor read back.
    first.setValue("windowX", 10);
    ASSERT_TRUE(first.save());

    ZelvoSystem::SettingsFile next(options());
    EXPECT_EQ(next.getValue("namLibraryRoots"), "/amps");
    EXPECT_EQ(next.getValue("Scale"), "1.5");
    EXPECT_EQ(next.getValue("windowX"), "10");
    EXPECT_FALSE(next.containsKey("recent")) << "a removal is a change too";
    EXPECT_FALSE(next.containsKey("Bubble"));
}

TEST_F(SettingsFileFixture, BurstOfChangesIsWrittenOnceWhenTheDelayRunsOut)
{
    ManualSaveTimer timer;
    auto withTimer = options(1500);
    withTimer.saveTimer = &timer;
    ZelvoSystem::SettingsFile settings(withTimer);
    for (int i = 0; i < 5; ++i)
        settings.setValue("count", i);
    // Five setValue calls each restart the 1500 ms delay, and nothing is on disk until the timer
    // runs out.
    EXPECT_EQ(timer.starts, 5) << "each change starts the delay again";
    EXPECT_EQ(timer.delay, 1500);
    EXPECT_FALSE(file().exists());
    EXPECT_TRUE(settings.needsToBeSaved());

    ASSERT_TRUE(timer.running());
    timer.runOut();
    ASSERT_TRUE(file().exists());
    // Only the last of the five values, 4, is written.
    EXPECT_EQ(juce::JSON::parse(file())["count"].toString(), "4");
    EXPECT_FALSE(settings.needsToBeSaved());
    EXPECT_FALSE(timer.running()) << "nothing is written again without a new change";

    // A save made before the delay runs out leaves no write pending.
    settings.setValue("count", 5);
    ASSERT_TRUE(settings.save());
    EXPECT_FALSE(timer.running());
}

TEST_F(SettingsFileFixture, OwnTimerSavesFromTheMessageLoop)
{
    // The delay of 1 ms uses the settings file's own timer, since no saveTimer is given.
    ZelvoSystem::SettingsFile settings(options(1));
    settings.setValue("Scale", 2);
    EXPECT_FALSE(file().exists()) << "written only from the message loop";
    // The message loop is pumped in 20 ms slices for up to ten seconds, until the delayed save
    // lands.
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (!file().exists() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    ASSERT_TRUE(file().exists());
    EXPECT_EQ(juce::JSON::parse(file())["Scale"].toString(), "2");
}

TEST_F(SettingsFileFixture, DestructorWritesPendingChanges)
{
    {
        // The 60 s delay cannot run out inside this scope, so only the destructor can write the
        // file.
        ZelvoSystem::SettingsFile settings(options(60000));
        settings.setValue("Bubble", true);
    }
    EXPECT_TRUE((bool) juce::JSON::parse(file())["Bubble"]);
}

TEST_F(SettingsFileFixture, UnreadableFileGivesEmptySettingsAndIsReplaced)
{
    // sizeof includes the terminating null, so that byte is written as part of the garbage.
    const char garbage[] = "\x01\x02garbage{";
    const auto nested = juce::String::repeatedString("[", 100000);
    // Starts as valid JSON but opens 50,000 nested objects and never closes them.
    const auto nestedValue = "{\"Scale\": 1, \"deep\": " + juce::String::repeatedString("{\"a\": ", 50000);
    const struct {
        const char* name;
        juce::MemoryBlock bytes;
    } cases[] = {
        {"garbage", juce::MemoryBlock(garbage, sizeof(garbage))},
        {"nested arrays", juce::MemoryBlock(nested.toRawUTF8(), nested.getNumBytesAsUTF8())},
        {"deeply nested value", juce::MemoryBlock(nestedValue.toRawUTF8(), nestedValue.getNumBytesAsUTF8())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.bytes.getData(), c.bytes.getSize());

        ZelvoSystem::SettingsFile settings(options());
        // Each unreadable file gives empty settings rather than a partial read, and the next save
        // replaces the file with valid JSON.
        EXPECT_TRUE(settings.getAllProperties().getAllKeys().isEmpty());
        settings.setValue("Scale", 2);
        ASSERT_TRUE(settings.save());
        EXPECT_EQ(juce::JSON::parse(file())["Scale"].toString(), "2");
    }
}

TEST_F(SettingsFileFixture, FailedSaveLeavesTheOldFileIntactAndRetriesLater)
{
    {
        ZelvoSystem::SettingsFile settings(options());
        settings.setValue("Scale", 1.5);
        ASSERT_TRUE(settings.save());
    }
    const auto before = file().loadFileAsString();

    ZelvoSystem::SettingsFile settings(options());
    // A 1 MiB value (1 << 20 = 1,048,576 characters) is far larger than the 4096-byte file limit
    // set below.
    settings.setValue("huge", juce::String::repeatedString("x", 1 << 20));
    {
        // A file-size limit makes the write fail part-way, as a full disk would.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit previousLimit {};
        getrlimit(RLIMIT_FSIZE, &previousLimit);
        rlimit limit = previousLimit;
        limit.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &limit);

        EXPECT_FALSE(settings.save());

        // The limit and handler are put back before the checks, so the later saveIfNeeded can
        // write the full value.
        setrlimit(RLIMIT_FSIZE, &previousLimit);
        std::signal(SIGXFSZ, previousHandler);
    }
    EXPECT_EQ(file().loadFileAsString(), before);
    EXPECT_TRUE(settings.needsToBeSaved());
    // One file in the folder means the failed save left no partial or temporary file beside the
    // settings.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 1);

    // The change is still pending after the failure, so saveIfNeeded writes it once the limit is
    // gone.
    EXPECT_TRUE(settings.saveIfNeeded());
    EXPECT_EQ(juce::JSON::parse(file())["huge"].toString().length(), 1 << 20);
}

// Another instance that hangs while holding the shared data lock delays this one only by the
// lock's bound.
TEST_F(SettingsFileFixture, ReadsAndSavesWithoutTheLockWhenItIsHeldTooLong)
{
    const juce::String stored = R"({"Scale": 1.5})";
    writeFile(stored.toRawUTF8(), stored.getNumBytesAsUTF8());
    const auto lockFile = folder.getChildFile("Vantrel.lock");
    // A lock object of its own opens the file again, as another process would.
    ZelvoSystem::SharedDataLock elsewhere(lockFile);
    const ZelvoSystem::SharedDataLock::ScopedHold heldElsewhere(&elsewhere);
    ASSERT_TRUE(heldElsewhere.isLocked());
    // This lock waits at most 200 ms before the settings file goes ahead without it.
    ZelvoSystem::SharedDataLock lock(lockFile, 200);
    auto withLock = options();
    withLock.processLock = &lock;

    const auto start = juce::Time::getMillisecondCounterHiRes();
    ZelvoSystem::SettingsFile settings(withLock);
    EXPECT_EQ(settings.getValue("Scale"), "1.5");
    settings.setValue("Scale", 2);
    EXPECT_TRUE(settings.save());
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_EQ(juce::JSON::parse(file())["Scale"].toString(), "2");
    // Reading at construction and saving each wait out the 200 ms bound, giving at least 400 ms in
    // total.
    EXPECT_GE(elapsed, 400.0) << "each of the two steps waited for the lock";
    EXPECT_LT(elapsed, 5000.0);
}

TEST_F(SettingsFileFixture, DoNotSaveNeverWrites)
{
    auto readOnly = options();
    // doNotSave makes save() report failure and leaves no file on disk.
    readOnly.doNotSave = true;
    ZelvoSystem::SettingsFile settings(readOnly);
    settings.setValue("Scale", 1);
    EXPECT_FALSE(settings.save());
    EXPECT_FALSE(file().exists());
}

}  // namespace
