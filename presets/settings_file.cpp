/*
 * Keeps the product's settings as a property set backed by one file. The constructor reloads the
 * file, trying the key/value-stream, XML and JSON readers in turn. Each change marks the store
 * dirty, then starts the save timer or saves at once, as millisecondsBeforeSaving says. Saving
 * rereads the file under the shared data lock, merges in this store's own edits (measured against
 * lastLoadedOrSaved) and writes JSON atomically. saveLock serialises saves, and the destructor
 * flushes pending changes.
 */
#include "presets/settings_file.h"

#include "system/atomic_file_writer.h"
#include "system/bounded_json.h"

namespace ZelvoSystem {

namespace {

// Leading stream markers that tell a plain key/value stream from one whose remainder is
// gzip-compressed; any other value means the file is not in this format.
constexpr int plainStreamMagic = (int) juce::ByteOrder::makeInt('P', 'R', 'O', 'P');
constexpr int compressedStreamMagic = (int) juce::ByteOrder::makeInt('C', 'P', 'R', 'P');
constexpr int jsonDecimalPlaces = 15;

// JSON text of an object or array value; anything else stays plain text.
juce::var storedValueFor(const juce::String& text)
{
    // Only text that looks like an object or array is parsed, so a plain string such as "12" stays
    // a string in the JSON file rather than becoming a number.
    auto trimmed = text.trimStart();
    if (!trimmed.startsWithChar('{') && !trimmed.startsWithChar('['))
        return text;

    juce::var parsed;
    if (parseBoundedJson(trimmed, parsed).wasOk() && (parsed.isObject() || parsed.isArray()))
        return parsed;
    return text;
}

}  // namespace

juce::File SettingsFile::Options::getDefaultFile() const
{
    auto base = juce::File(commonToAllUsers ? "/var" : "~");
    auto folder = base.getChildFile(folderName.isNotEmpty() ? folderName : "." + applicationName);

    // A suffix with a leading dot becomes the extension: name "App" with ".settings" gives
    // App.settings, and with "xml" the concatenation gives App.xml.
    if (filenameSuffix.startsWithChar('.'))
        return folder.getChildFile(applicationName).withFileExtension(filenameSuffix);
    return folder.getChildFile(applicationName + "." + filenameSuffix);
}

SettingsFile::SettingsFile(const Options& optionsToUse)
    : juce::PropertySet(optionsToUse.ignoreCaseOfKeyNames),
      file(optionsToUse.getDefaultFile()),
      options(optionsToUse),
      lastLoadedOrSaved(optionsToUse.ignoreCaseOfKeyNames),
      saveTimer(optionsToUse.saveTimer != nullptr ? *optionsToUse.saveTimer : ownSaveTimer)
{
    // Recorded before reload, so it reflects the disk before this store writes anything.
    existed = file.existsAsFile();
    loadedOk = reload();
}

SettingsFile::~SettingsFile()
{
    const juce::ScopedLock sl(saveLock);
    if (needsWriting)
        save();
    saveTimer.stop();
}

bool SettingsFile::reload()
{
    juce::StringPairArray stored(options.ignoreCaseOfKeyNames);
    bool readOk = true;
    {
        const SharedDataLock::ScopedHold processLock(options.processLock);
        if (file.exists())
            readOk = readFile(stored);
    }

    // addArray keeps properties already set and overwrites those the file also holds; the file's
    // contents become the baseline for later merges.
    const juce::ScopedLock propertiesLock(getLock());
    getAllProperties().addArray(stored);
    lastLoadedOrSaved = stored;
    return readOk;
}

bool SettingsFile::readFile(juce::StringPairArray& into) const
{
    // The first reader that accepts the file wins; the JSON reader is tried last.
    return loadAsKeyValueStream(into) || loadAsXml(into) || loadAsJson(into);
}

bool SettingsFile::loadAsKeyValueStream(juce::StringPairArray& into) const
{
    juce::FileInputStream fileStream(file);
    if (!fileStream.openedOk())
        return false;

    const int magic = fileStream.readInt();
    std::unique_ptr<juce::InputStream> decompressed;
    juce::InputStream* in = &fileStream;

    if (magic == compressedStreamMagic) {
        decompressed = std::make_unique<juce::GZIPDecompressorInputStream>(&fileStream, false);
        in = decompressed.get();
    } else if (magic != plainStreamMagic) {
        return false;
    }

    // The stored count bounds the loop, and a truncated stream ends it early; empty keys are
    // dropped.
    for (int remaining = in->readInt(); --remaining >= 0 && !in->isExhausted();) {
        auto key = in->readString();
        auto value = in->readString();
        if (key.isNotEmpty())
            into.set(key, value);
    }
    return true;
}

bool SettingsFile::loadAsXml(juce::StringPairArray& into) const
{
    auto document = juce::parseXMLIfTagMatches(file, "PROPERTIES");
    if (document == nullptr)
        return false;

    for (auto* entry : document->getChildWithTagNameIterator("VALUE")) {
        auto name = entry->getStringAttribute("name");
        if (name.isEmpty())
            continue;

        // A VALUE with a child element keeps that element as single-line XML text.
        if (auto* nested = entry->getFirstChildElement())
            into.set(name, nested->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        else
            into.set(name, entry->getStringAttribute("val"));
    }
    return true;
}

bool SettingsFile::loadAsJson(juce::StringPairArray& into) const
{
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return false;

    auto parsed = parseBoundedJson(in.readEntireStreamAsString());
    if (auto* object = parsed.getDynamicObject()) {
        for (auto& member : object->getProperties()) {
            const auto& value = member.value;
            // Nested objects and arrays are kept as JSON text, which storedValueFor turns back
            // into structure on save.
            into.set(member.name.toString(), (value.isObject() || value.isArray())
                                                 ? juce::JSON::toString(value, true, jsonDecimalPlaces)
                                                 : value.toString());
        }
    }
    return true;
}

bool SettingsFile::save()
{
    const juce::ScopedLock sl(saveLock);
    saveTimer.stop();

    // Nothing is written when saving is disabled, no file is set, the path is a folder, or its
    // parent folder cannot be created; needsWriting then stays set.
    if (options.doNotSave || file == juce::File() || file.isDirectory() ||
        !file.getParentDirectory().createDirectory().wasOk())
        return false;

    return writeAsJson();
}

bool SettingsFile::writeAsJson()
{
    const SharedDataLock::ScopedHold processLock(options.processLock);

    // Another instance may have saved since this one loaded: what it wrote stays, and only what
    // this instance changed goes on top, so that the last instance to save does not undo the
    // others' settings.
    juce::StringPairArray merged(options.ignoreCaseOfKeyNames);
    if (file.exists())
        readFile(merged);

    // Copied under the property set's lock, so the merge works on a stable snapshot.
    const auto current = [this] {
        const juce::ScopedLock propertiesLock(getLock());
        return getAllProperties();
    }();
    // Example: baseline {a:1,b:2}, current {a:1,c:3} and file now {a:5,b:2}: b is removed, c is
    // set, and a stays 5 because this store never changed it.
    for (const auto& key : lastLoadedOrSaved.getAllKeys())
        if (!current.containsKey(key))
            merged.remove(juce::StringRef(key));
    for (int i = 0; i < current.size(); ++i) {
        const auto& key = current.getAllKeys()[i];
        const auto& value = current.getAllValues()[i];
        if (!lastLoadedOrSaved.containsKey(key) || lastLoadedOrSaved[key] != value)
            merged.set(key, value);
    }

    auto* object = new juce::DynamicObject();
    const juce::var document(object);
    for (int i = 0; i < merged.size(); ++i)
        object->setProperty(merged.getAllKeys()[i], storedValueFor(merged.getAllValues()[i]));

    if (!writeFileAtomically(file, juce::JSON::toString(document, false, jsonDecimalPlaces)))
        return false;

    // The baseline moves only after a successful write, so a failed save retries the same changes.
    lastLoadedOrSaved = current;
    needsWriting = false;
    return true;
}

bool SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock sl(saveLock);
    return !needsWriting || save();
}

bool SettingsFile::needsToBeSaved() const
{
    const juce::ScopedLock sl(saveLock);
    return needsWriting;
}

void SettingsFile::setNeedsToBeSaved(bool shouldBeSaved)
{
    const juce::ScopedLock sl(saveLock);
    needsWriting = shouldBeSaved;
}

void SettingsFile::propertyChanged()
{
    sendChangeMessage();
    setNeedsToBeSaved(true);

    // A negative delay never saves automatically; the destructor or an explicit save then writes.
    if (options.millisecondsBeforeSaving > 0)
        saveTimer.start(options.millisecondsBeforeSaving, [this] { saveIfNeeded(); });
    else if (options.millisecondsBeforeSaving == 0)
        saveIfNeeded();
}

}  // namespace ZelvoSystem
