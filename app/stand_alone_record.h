#pragma once
// The "StandAlone" entry of the settings store: one JSON object, kept as single-line text,
// holding the window position, audio setup, mute choice and processor state. Message thread.
#include <juce_core/juce_core.h>

class StandAloneRecord {
public:
    explicit StandAloneRecord(juce::PropertySet& settingsToUse)
        : settings(settingsToUse)
    { }

    // Void when the record or the member is missing, or the record is not a JSON object.
    juce::var getValue(const juce::String& key) const;
    // Starts a fresh object when the stored record is not one.
    void setValue(const juce::String& key, const juce::var& value);
    void removeValue(const juce::String& key);

    // The processor's state, JSON text of an object, is kept readable as that object under
    // "pluginState".
    void storePluginState(const juce::MemoryBlock& state);
    // The stored state as JSON text; empty when "pluginState" holds no object.
    juce::MemoryBlock loadPluginState() const;

private:
    juce::var read() const;
    void write(const juce::var& record);

    juce::PropertySet& settings;
};
