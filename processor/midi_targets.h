#pragma once
// What a MIDI controller (CC) can be bound to, numbered once for the bindings table, the settings
// and the menus: the nine parameters in their table's order, then bypass and the fixed actions.
// Constant data.
#include <array>

#include "processor/parameter_table.h"

namespace MidiTargets {

// How a controller's value 0–127 acts on the target.
enum class Response {
    knob,  // follows the value over the whole range
    onOff,  // on at 64 and above, off below: the switch follows a latching foot switch's state
    trigger,  // acts on each value of 64 and above
};

struct Definition {
    const char* id;  // the settings name, and a parameter's ID
    const char* name;  // as menus show it
    Response response;
};

inline constexpr int parameterCount = static_cast<int>(parameterTable.size());
inline constexpr int bypass = parameterCount;
inline constexpr int nextPreset = parameterCount + 1;
inline constexpr int previousPreset = parameterCount + 2;
// A below 64, B from 64.
inline constexpr int abState = parameterCount + 3;
// Open from 64, closed below.
inline constexpr int tuner = parameterCount + 4;
inline constexpr int count = parameterCount + 5;

inline constexpr const char* bypassParameterId = "bypass";

// The targets after the parameters, in their numbers' order.
inline constexpr std::array<Definition, count - parameterCount> actions {{
    {bypassParameterId, "Bypass", Response::onOff},
    {"nextPreset", "Next preset", Response::trigger},
    {"previousPreset", "Previous preset", Response::trigger},
    {"abState", "A/B", Response::onOff},
    {"tuner", "Tuner", Response::onOff},
}};

// Any target in 0 … count-1.
inline Definition definitionOf(int target)
{
    if (target >= parameterCount)
        return actions[static_cast<size_t>(target - parameterCount)];
    const auto& parameter = parameterTable[static_cast<size_t>(target)];
    const bool isLevel = std::holds_alternative<LevelParameter>(parameter.kind);
    return {parameter.id, parameter.name, isLevel ? Response::knob : Response::onOff};
}

}  // namespace MidiTargets
