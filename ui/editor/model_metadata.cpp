/*
 * Turns a parsed .nam file's metadata into tooltip lines, and reads files for it on a one-thread
 * pool. A shared serial counter ties each job to its read: every read and the destructor bump it.
 * A job reports only while its serial is still the latest, checked both before and after the hop
 * to the message thread.
 */
#include "ui/editor/model_metadata.h"

#include "system/bounded_json.h"

namespace {

juce::String textOf(const juce::var& metadata, const char* key)
{
    // Only string values count, so a number or a missing key gives empty; trimming drops a value
    // that is only spaces.
    const auto value = metadata.getProperty(key, {});
    return value.isString() ? value.toString().trim() : juce::String();
}

}  // namespace

juce::String describeModel(const juce::var& modelFile)
{
    const auto metadata = modelFile.getProperty("metadata", {});
    juce::StringArray lines;
    if (const auto name = textOf(metadata, "name"); name.isNotEmpty())
        lines.add(name);

    // For example, make "X", an empty model and type "amp" give "Gear: X (amp)"; with no make or
    // model, the line is just the type.
    auto gear = juce::StringArray {textOf(metadata, "gear_make"), textOf(metadata, "gear_model")};
    gear.removeEmptyStrings();
    juce::String gearText = gear.joinIntoString(" ");
    if (const auto type = textOf(metadata, "gear_type"); type.isNotEmpty())
        gearText = gearText.isEmpty() ? type : gearText + " (" + type + ")";
    if (gearText.isNotEmpty())
        lines.add("Gear: " + gearText);

    if (const auto tone = textOf(metadata, "tone_type"); tone.isNotEmpty())
        lines.add("Tone: " + tone);
    // Sample rate comes from the file's top level and loudness from metadata; each must be numeric
    // and is shown with no decimals or one.
    if (const auto rate = modelFile.getProperty("sample_rate", {}); rate.isDouble() || rate.isInt() || rate.isInt64())
        lines.add("Sample rate: " + juce::String((double) rate, 0) + " Hz");
    if (const auto loudness = metadata.getProperty("loudness", {});
        loudness.isDouble() || loudness.isInt() || loudness.isInt64())
        lines.add("Loudness: " + juce::String((double) loudness, 1) + " dB");
    if (const auto author = textOf(metadata, "modeled_by"); author.isNotEmpty())
        lines.add("Modelled by: " + author);
    return lines.joinIntoString("\n");
}

ModelMetadataReader::~ModelMetadataReader()
{
    ++*latestRead;
}

void ModelMetadataReader::read(const juce::File& file, std::function<void(const juce::String&)> onDescribed)
{
    const int serial = ++*latestRead;
    // Queued jobs are dropped and a running one is asked to stop without waiting; the bumped
    // serial keeps any survivor silent.
    thread.removeAllJobs(true, 0);
    thread.addJob([file, serial, latest = latestRead, onDescribed = std::move(onDescribed)] {
        // A .wav taken as a model says nothing about itself.
        const auto description = file.hasFileExtension("nam")
                                     ? describeModel(ZelvoSystem::parseBoundedJson(file.loadFileAsString()))
                                     : juce::String();
        // The check on the message thread also catches a newer read, or the reader's destruction,
        // while the call waited.
        if (*latest != serial)
            return;
        juce::MessageManager::callAsync([serial, latest, description, onDescribed] {
            if (*latest == serial)
                onDescribed(description);
        });
    });
}
