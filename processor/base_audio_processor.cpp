#include "processor/base_audio_processor.h"

#include <cmath>

#include "system/bounded_json.h"

namespace {

constexpr int stateDecimalPlaces = 15;

}  // namespace

BaseAudioProcessor::BaseAudioProcessor() = default;

BaseAudioProcessor::BaseAudioProcessor(const BusesProperties& layout)
    : juce::AudioProcessor(layout)
{ }

BaseAudioProcessor::~BaseAudioProcessor() = default;

void BaseAudioProcessor::postConstructor()
{
    presetsLibrary.init(*parameterTree, stores->getSharedDataLock());
    const auto [factoryPresets, count] = getFactoryPresets();
    presetsLibrary.addFactoryPresets(factoryPresets, count);
    presetsLibrary.setCallbacks([this] { return getPresetExtraData(); },
                                [this](const juce::StringArray& extraData) { setPresetExtraData(extraData); });
}

void BaseAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    auto* object = new juce::DynamicObject();
    const juce::var document(object);

    // Copied first: the copy flushes pending parameter changes, which may set the modified flag.
    const auto state = parameterTree->copyState();

    // The preset members lead, so stored states keep one member order across versions.
    presetsLibrary.writeStateMembers(*object);

    addStateProperties(*object);

    for (const auto& child : state) {
        if (child.hasType("PARAM"))
            object->setProperty(child.getProperty("id").toString(), child.getProperty("value"));
    }

    const auto text = juce::JSON::toString(document, false, stateDecimalPlaces);
    destData.append(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void BaseAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto parsed =
        ZelvoSystem::parseBoundedJson(juce::String::fromUTF8(static_cast<const char*>(data), sizeInBytes));
    auto* object = parsed.getDynamicObject();
    if (object == nullptr)
        return;

    presetsLibrary.readStateMembers(*object);

    readStateProperties(*object);

    juce::ValueTree state("STATE");
    for (const auto& member : object->getProperties()) {
        juce::ValueTree parameter("PARAM");
        parameter.setProperty("id", member.name.toString(), nullptr);
        parameter.setProperty("value", member.value, nullptr);
        state.appendChild(parameter, nullptr);
    }
    // A parameter the state leaves out takes its default, written into the tree: the framework
    // would set the default but leave its "value" empty, and every later copy (a saved preset,
    // the next stored state) would read it as 0.
    for (auto* processorParameter : getParameters()) {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(processorParameter);
        // Parameters outside the tree (bypass) are the host's, not the state's.
        if (parameter == nullptr || parameterTree->getParameter(parameter->paramID) == nullptr ||
            object->hasProperty(parameter->paramID))
            continue;
        juce::ValueTree child("PARAM");
        child.setProperty("id", parameter->paramID, nullptr);
        child.setProperty("value", parameter->convertFrom0to1(parameter->getDefaultValue()), nullptr);
        state.appendChild(child, nullptr);
    }
    parameterTree->replaceState(state);
}

void BaseAudioProcessor::recordCpuLoad(double elapsedSeconds, int numSamples, double sampleRate) noexcept
{
    if (numSamples <= 0 || sampleRate <= 0.0)
        return;

    const double blockSeconds = numSamples / sampleRate;
    const double load = elapsedSeconds / blockSeconds;
    cpuLoad += (float) ((load - cpuLoad) * (1.0 - std::exp(-2.0 * blockSeconds)));
    cpuPeakLoad = (float) std::max(cpuPeakLoad * std::exp(-0.5 * blockSeconds), load);
    publishedCpuLoad.store(cpuLoad, std::memory_order_relaxed);
    publishedCpuPeakLoad.store(cpuPeakLoad, std::memory_order_relaxed);
}
