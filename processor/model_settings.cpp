/*
 * Keeps ModelOptions in step with the settings file and the plug-in state, using a table of member
 * pointers so each switch is read and written by the same loops. Each path that changes the
 * options ends in setForThisInstance, which calls onChange only when they differ. The interface
 * level is parsed from settings text and reread whenever the settings broadcast a change.
 */
#include "processor/model_settings.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace {

// Pairs a switch's settings-file key and state key with the ModelOptions member it sets, so each
// loop over switches treats the three options alike.
struct Switch {
    const char* settingsKey;
    const char* stateKey;
    bool ModelOptions::*member;
};

constexpr std::array<Switch, 3> switches {{
    {"MatchModelSampleRate", "matchModelSampleRate", &ModelOptions::matchSampleRate},
    {"NormaliseModelLoudness", "normaliseModelLoudness", &ModelOptions::normaliseLoudness},
    {"CalibrateModelInput", "calibrateModelInput", &ModelOptions::calibrateInput},
}};

juce::ChangeBroadcaster* broadcasterOf(juce::PropertySet& settings)
{
    return dynamic_cast<juce::ChangeBroadcaster*>(&settings);
}

}  // namespace

ModelSettings::ModelSettings(juce::PropertySet& settingsStore, std::function<void(const ModelOptions&)> changed)
    : settings(settingsStore),
      onChange(std::move(changed))
{
    for (const Switch& entry : switches)
        options.*entry.member = settings.getBoolValue(entry.settingsKey, false);
    options.interfaceLevelDbu = readInterfaceLevel(settings);
    if (auto* broadcaster = broadcasterOf(settings))
        broadcaster->addChangeListener(this);
    // onChange runs once here even though nothing changed, so the chain starts with the stored
    // options.
    onChange(options);
}

ModelSettings::~ModelSettings()
{
    if (auto* broadcaster = broadcasterOf(settings))
        broadcaster->removeChangeListener(this);
}

void ModelSettings::setForThisInstance(const ModelOptions& newOptions)
{
    if (newOptions == options)
        return;
    options = newOptions;
    onChange(options);
}

void ModelSettings::setAndRemember(const ModelOptions& newOptions)
{
    for (const Switch& entry : switches)
        settings.setValue(entry.settingsKey, newOptions.*entry.member);
    storeInterfaceLevel(settings, newOptions.interfaceLevelDbu);
    setForThisInstance(newOptions);
}

void ModelSettings::addStateProperties(juce::DynamicObject& state) const
{
    for (const Switch& entry : switches)
        state.setProperty(entry.stateKey, options.*entry.member);
}

void ModelSettings::readStateProperties(juce::DynamicObject& state)
{
    ModelOptions restored = options;
    for (const Switch& entry : switches)
        if (state.hasProperty(entry.stateKey)) {
            restored.*entry.member = static_cast<bool>(state.getProperty(entry.stateKey));
            state.removeProperty(entry.stateKey);
        }
    setForThisInstance(restored);
}

std::optional<double> ModelSettings::readInterfaceLevel(const juce::PropertySet& settings)
{
    return parseLevel(settings.getValue(interfaceLevelKey));
}

std::optional<double> ModelSettings::parseLevel(const juce::String& written)
{
    // A leading '+' is trimmed because std::from_chars does not accept one: '+4' gives 4, while '4
    // dBu' fails since parsing stops before the end.
    const std::string text = written.trim().trimCharactersAtStart("+").toStdString();
    double level = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, level);
    // Text such as 'inf' or 'nan' parses, but the finiteness check turns it into no level.
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(level))
        return std::nullopt;
    return level;
}

void ModelSettings::storeInterfaceLevel(juce::PropertySet& settings, std::optional<double> levelDbu)
{
    if (levelDbu)
        settings.setValue(interfaceLevelKey, *levelDbu);
    else
        settings.removeValue(interfaceLevelKey);
}

void ModelSettings::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // Another window of the process (the audio settings) may have entered a new level.
    ModelOptions followed = options;
    // Only the interface level follows the settings here; the switches keep this instance's
    // choice, which may have come from the plug-in state.
    followed.interfaceLevelDbu = readInterfaceLevel(settings);
    setForThisInstance(followed);
}
