#pragma once
// Where the player's model options are kept: the three switches in the settings file (what a
// new instance starts with) and in the plug-in state; the interface level, set in the audio
// settings, only in the settings file, which every instance of the process follows.
// Message thread only; the chain receives every change through the callback.
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <optional>

#include "processor/model_options.h"

class ModelSettings : private juce::ChangeListener {
public:
    // Settings file key of the interface level: text in dBu, absent when not entered.
    static constexpr const char* interfaceLevelKey = "InterfaceInputLevelDbu";

    // Reads the options from the settings store (which must outlive this) and hands them to
    // onChange at once.
    ModelSettings(juce::PropertySet& settings, std::function<void(const ModelOptions&)> onChange);
    ~ModelSettings() override;

    const ModelOptions& getOptions() const { return options; }
    // This instance only: the state carries them, the settings file is left alone.
    void setForThisInstance(const ModelOptions& newOptions);
    // The player's choice: also what new instances and the next start begin with.
    void setAndRemember(const ModelOptions& newOptions);

    // The switches as members of a saved state; reading removes them, and a state without
    // them keeps the current choice.
    void addStateProperties(juce::DynamicObject& state) const;
    void readStateProperties(juce::DynamicObject& state);

    // A level in dBu as text ("+4", "-10.5"), or nothing when empty or not a number.
    static std::optional<double> parseLevel(const juce::String& text);
    // The interface level as stored, or nothing when absent or not a number.
    static std::optional<double> readInterfaceLevel(const juce::PropertySet& settings);
    static void storeInterfaceLevel(juce::PropertySet& settings, std::optional<double> levelDbu);

private:
    void changeListenerCallback(juce::ChangeBroadcaster*) override;

    juce::PropertySet& settings;
    std::function<void(const ModelOptions&)> onChange;
    ModelOptions options;
};
