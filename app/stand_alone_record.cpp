#include "app/stand_alone_record.h"

#include "system/bounded_json.h"

namespace {

constexpr auto standAloneKey = "StandAlone";
// Fifteen places keep doubles close to their full precision in the text.
constexpr int decimalPlaces = 15;

}  // namespace

juce::var StandAloneRecord::read() const
{
    // Each read parses the stored text again, with no cache.
    return ZelvoSystem::parseBoundedJson(settings.getValue(standAloneKey));
}

void StandAloneRecord::write(const juce::var& record)
{
    // The true flag writes the record as a single line.
    settings.setValue(standAloneKey, juce::JSON::toString(record, true, decimalPlaces));
}

juce::var StandAloneRecord::getValue(const juce::String& key) const
{
    const auto record = read();
    if (auto* object = record.getDynamicObject())
        return object->getProperty(key);
    return {};
}

void StandAloneRecord::setValue(const juce::String& key, const juce::var& value)
{
    auto record = read();
    auto* object = record.getDynamicObject();
    if (object == nullptr) {
        object = new juce::DynamicObject();
        // A missing or non-object record is replaced, and its old content is dropped.
        record = juce::var(object);
    }
    object->setProperty(key, value);
    write(record);
}

void StandAloneRecord::removeValue(const juce::String& key)
{
    auto record = read();
    // Nothing is written when there is no object to remove from.
    if (auto* object = record.getDynamicObject()) {
        object->removeProperty(key);
        write(record);
    }
}

void StandAloneRecord::storePluginState(const juce::MemoryBlock& state)
{
    setValue("pluginState", ZelvoSystem::parseBoundedJson(state.toString()));
}

juce::MemoryBlock StandAloneRecord::loadPluginState() const
{
    juce::MemoryBlock state;
    const auto pluginState = getValue("pluginState");
    // Anything but an object yields an empty block, which reloadPluginState() leaves unapplied.
    if (pluginState.getDynamicObject() != nullptr) {
        const auto text = juce::JSON::toString(pluginState, true, decimalPlaces);
        state.append(text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
    return state;
}
