#pragma once
// A markup element as a JSON object: {"tag": name, "attrs": {name: text}, "children": [...]}.
// Used to keep the audio device setup inside the JSON "StandAlone" record. Message thread.
#include <juce_core/juce_core.h>

juce::var elementRecordFor(const juce::XmlElement& element);
// The element a record describes; null when the value is not an object with a "tag".
std::unique_ptr<juce::XmlElement> elementFromRecord(const juce::var& record);
