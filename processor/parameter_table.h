#pragma once
// The processor's nine parameters, declared once: the parameter layout, the per-block caches'
// binding and polling all loop over this table, and everything else (the interface, the
// renderer, benchmarks, tests) names a parameter by its constant in ParameterIds.
// Constant data; the caches belong to the processor (audio thread after binding).
#include <array>
#include <variant>

#include "processor/parameter_cache.h"

namespace ParameterIds {
inline constexpr const char* input = "input";
inline constexpr const char* output = "output";
inline constexpr const char* threshold = "threshold";
inline constexpr const char* noiseGateActive = "noiseGateActive";
inline constexpr const char* eqActive = "eqActive";
inline constexpr const char* irActive = "irActive";
inline constexpr const char* bass = "bass";
inline constexpr const char* middle = "middle";
inline constexpr const char* treble = "treble";
}  // namespace ParameterIds

// The files a saved state and a preset's extra data name, beside the parameters.
namespace StateKeys {
inline constexpr const char* modelFile = "modelFile";
inline constexpr const char* irFile = "irFile";
}  // namespace StateKeys

// One cache per parameter, named as the parameter. Levels are in dB; the switches are on/off.
struct ParameterCaches {
    ZelvoSystem::FloatParameterCache input;
    ZelvoSystem::FloatParameterCache output;
    ZelvoSystem::FloatParameterCache threshold;
    ZelvoSystem::BoolParameterCache noiseGateActive;
    ZelvoSystem::BoolParameterCache eqActive;
    ZelvoSystem::BoolParameterCache irActive;
    ZelvoSystem::FloatParameterCache bass;
    ZelvoSystem::FloatParameterCache middle;
    ZelvoSystem::FloatParameterCache treble;
};

// A level in dB, in 0.1 dB steps.
struct LevelParameter {
    float minimum;
    float maximum;
    float defaultValue;
    ZelvoSystem::FloatParameterCache ParameterCaches::*cache;
};

struct SwitchParameter {
    bool defaultValue;
    ZelvoSystem::BoolParameterCache ParameterCaches::*cache;
};

struct ParameterDefinition {
    const char* id;
    const char* name;
    std::variant<LevelParameter, SwitchParameter> kind;
};

// In the order the host lists them.
inline constexpr std::array<ParameterDefinition, 9> parameterTable {{
    {ParameterIds::input, "Input", LevelParameter {-20.0f, 20.0f, 0.0f, &ParameterCaches::input}},
    {ParameterIds::output, "Output", LevelParameter {-20.0f, 20.0f, 0.0f, &ParameterCaches::output}},
    {ParameterIds::threshold, "Threshold", LevelParameter {-100.0f, 0.0f, -80.0f, &ParameterCaches::threshold}},
    {ParameterIds::noiseGateActive, "Noise Gate", SwitchParameter {true, &ParameterCaches::noiseGateActive}},
    {ParameterIds::eqActive, "EQ", SwitchParameter {false, &ParameterCaches::eqActive}},
    {ParameterIds::irActive, "IR", SwitchParameter {true, &ParameterCaches::irActive}},
    {ParameterIds::bass, "Bass", LevelParameter {-20.0f, 20.0f, 0.0f, &ParameterCaches::bass}},
    {ParameterIds::middle, "Middle", LevelParameter {-20.0f, 20.0f, 0.0f, &ParameterCaches::middle}},
    {ParameterIds::treble, "Treble", LevelParameter {-20.0f, 20.0f, 0.0f, &ParameterCaches::treble}},
}};
