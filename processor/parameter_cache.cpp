/*
 * Each cache keeps the bound parameter's normalised value, and its subclass keeps a plain number
 * or an on/off state. A poll reads the parameter. Only on a change, or on the first poll after
 * binding, does it move current to previous and convert the new value.
 */
#include "processor/parameter_cache.h"

namespace ZelvoSystem {

namespace {

// Anything short of exactly 1 is off, so a half-way automation value never switches a stage on.
bool isOn(float normalised)
{
    return normalised == 1.0f;
}

}  // namespace

void AbstractParameterCache::bindTo(juce::RangedAudioParameter& parameterToCache)
{
    parameter = &parameterToCache;
    // Current and previous start equal, so no change shows between them before the first poll.
    currentNormalised = previousNormalised = parameter->getValue();
    changed = false;
    force = true;
}

bool AbstractParameterCache::pollNormalised()
{
    const float normalised = parameter->getValue();
    // An unchanged value clears changed, so it is set only for the block in which the value moved.
    if (!force && normalised == currentNormalised) {
        changed = false;
        return false;
    }
    previousNormalised = currentNormalised;
    currentNormalised = normalised;
    changed = true;
    force = false;
    return true;
}

void FloatParameterCache::bind(juce::RangedAudioParameter& parameterToCache)
{
    bindTo(parameterToCache);
    // The plain value comes from the parameter's own range conversion.
    currentPlain = previousPlain = parameter->convertFrom0to1(currentNormalised);
}

void FloatParameterCache::poll() noexcept
{
    if (pollNormalised()) {
        previousPlain = currentPlain;
        currentPlain = parameter->convertFrom0to1(currentNormalised);
    }
}

void BoolParameterCache::bind(juce::RangedAudioParameter& parameterToCache)
{
    bindTo(parameterToCache);
    currentTruth = previousTruth = isOn(currentNormalised);
}

void BoolParameterCache::poll() noexcept
{
    if (pollNormalised()) {
        previousTruth = currentTruth;
        currentTruth = isOn(currentNormalised);
    }
}

}  // namespace ZelvoSystem
