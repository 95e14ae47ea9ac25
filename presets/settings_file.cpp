#include "presets/settings_file.h"

#include "presets/bounded_json.h"

namespace ZelvoSystem {

namespace {

constexpr int plainStreamMagic = (int) juce::ByteOrder::makeInt('P', 'R', 'O', 'P');
constexpr int compressedStreamMagic = (int) juce::ByteOrder::makeInt('C', 'P', 'R', 'P');
constexpr int jsonDecimalPlaces = 15;

// JSON text of an object or array value; anything else stays plain text.
juce::var storedValueFor(const juce::String& text)
{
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

    if (filenameSuffix.startsWithChar('.'))
        return folder.getChildFile(applicationName).withFileExtension(filenameSuffix);
    return folder.getChildFile(applicationName + "." + filenameSuffix);
}

SettingsFile::SettingsFile(const Options& optionsToUse)
    : juce::PropertySet(optionsToUse.ignoreCaseOfKeyNames),
      file(optionsToUse.getDefaultFile()),
      options(optionsToUse),
      saveTimer(optionsToUse.saveTimer != nullptr ? *optionsToUse.saveTimer : ownSaveTimer)
{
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
    const SharedDataLock::ScopedHold processLock(options.processLock);

    if (!file.exists())
        return true;

    return loadAsKeyValueStream() || loadAsXml() || loadAsJson();
}

bool SettingsFile::loadAsKeyValueStream()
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

    for (int remaining = in->readInt(); --remaining >= 0 && !in->isExhausted();) {
        auto key = in->readString();
        auto value = in->readString();
        if (key.isNotEmpty())
            getAllProperties().set(key, value);
    }
    return true;
}

bool SettingsFile::loadAsXml()
{
    auto document = juce::parseXMLIfTagMatches(file, "PROPERTIES");
    if (document == nullptr)
        return false;

    for (auto* entry : document->getChildWithTagNameIterator("VALUE")) {
        auto name = entry->getStringAttribute("name");
        if (name.isEmpty())
            continue;

        if (auto* nested = entry->getFirstChildElement())
            getAllProperties().set(name, nested->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        else
            getAllProperties().set(name, entry->getStringAttribute("val"));
    }
    return true;
}

bool SettingsFile::loadAsJson()
{
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return false;

    auto parsed = parseBoundedJson(in.readEntireStreamAsString());
    if (auto* object = parsed.getDynamicObject()) {
        for (auto& member : object->getProperties()) {
            const auto& value = member.value;
            getAllProperties().set(member.name.toString(), (value.isObject() || value.isArray())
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

    if (options.doNotSave || file == juce::File() || file.isDirectory() ||
        !file.getParentDirectory().createDirectory().wasOk())
        return false;

    return writeAsJson();
}

bool SettingsFile::writeAsJson()
{
    const SharedDataLock::ScopedHold processLock(options.processLock);

    auto* object = new juce::DynamicObject();
    const juce::var document(object);
    {
        const juce::ScopedLock propertiesLock(getLock());
        auto& properties = getAllProperties();
        for (int i = 0; i < properties.size(); ++i)
            object->setProperty(properties.getAllKeys()[i], storedValueFor(properties.getAllValues()[i]));
    }
    const auto text = juce::JSON::toString(document, false, jsonDecimalPlaces);

    // Written beside the target and renamed over it, so a failed or interrupted save
    // leaves the previous settings in place instead of a truncated file.
    juce::TemporaryFile temporary(file);
    {
        // Unbuffered and in one call: a buffered stream drops the result of a short write.
        juce::FileOutputStream out(temporary.getFile(), 0);
        if (!out.openedOk())
            return false;
        const bool written = out.write(text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.flush();
        if (!written || out.getStatus().failed())
            return false;
    }
    if (!temporary.overwriteTargetFileWithTemporary())
        return false;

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

    if (options.millisecondsBeforeSaving > 0)
        saveTimer.start(options.millisecondsBeforeSaving, [this] { saveIfNeeded(); });
    else if (options.millisecondsBeforeSaving == 0)
        saveIfNeeded();
}

}  // namespace ZelvoSystem
