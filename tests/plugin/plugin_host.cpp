/*
 * Hosts the built LV2 and VST3 bundles through the framework's plug-in format manager and drives
 * them the way a DAW would. A ChainSettings becomes the plug-in's JSON state, which sessionState
 * wraps in the envelope each format's wrapper takes; the same settings also become command-line
 * options for vantrel-render. PluginHost caches the description that scan finds for each format,
 * and create builds, lays out and prepares an instance from it. playThrough feeds a track through
 * an instance in a given sequence of block sizes and counts allocations after the first block,
 * while renderWithVantrelRender produces the reference output the tests compare against.
 */
#include "plugin_host.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "tests/support/allocation_counter.h"
#include "tests/support/audio_files.h"

namespace vantrel::test {
namespace {

// changingBlockSizes cycles from the smallest size, doubling up to the largest. The largest also
// sizes playThrough's buffer and is the block size the renderer is given.
constexpr int smallestBlock = 32;
constexpr int largestBlock = 1024;

// A switch is written as on or off, decided by whether the value is above 0.5; any other parameter
// is written as its number.
struct RenderOption {
    const char* parameter;
    const char* option;
    bool isSwitch;
};

// Only parameters listed here reach the renderer, in this order. A parameter that ChainSettings
// holds but this table lacks goes into the plug-in state only.
constexpr RenderOption renderOptionTable[] = {
    {"input", "--input", false},         {"output", "--output", false},      {"threshold", "--threshold", false},
    {"noiseGateActive", "--gate", true}, {"eqActive", "--eq", true},         {"irActive", "--ir-active", true},
    {"bass", "--bass", false},           {"middle", "--middle", false},      {"treble", "--treble", false},
};

std::string quoted(const juce::File& file)
{
    // The single quotes keep a path with spaces, such as "Vantrel Drive.nam", as one word in the
    // shell command that std::system runs.
    return "'" + file.getFullPathName().toStdString() + "'";
}

}  // namespace

std::string formatName(PluginFormat format)
{
    return format == PluginFormat::lv2 ? "LV2" : "VST3";
}

juce::MemoryBlock ChainSettings::state() const
{
    // The var holds a reference to the DynamicObject, so the object lives as long as document
    // does.
    auto* object = new juce::DynamicObject();
    const juce::var document(object);
    object->setProperty("presetName", "default");
    object->setProperty("userPreset", false);
    object->setProperty("modifiedPreset", false);
    object->setProperty("modelFile", model.getFullPathName());
    object->setProperty("irFile", cabinet.getFullPathName());
    // These are set after the fixed fields, so a parameter with the same name as one of them
    // replaces that field's value.
    for (const auto& [id, value] : parameters)
        object->setProperty(juce::Identifier(id), value);
    const auto text = juce::JSON::toString(document);
    // The state is the bare UTF-8 JSON text, without a terminating null.
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

juce::MemoryBlock sessionState(PluginFormat format, const juce::MemoryBlock& pluginState)
{
    juce::MemoryBlock session;
    // The VST3 session is an XML record holding the base64 component state under IComponent,
    // stored in copyXmlToBinary's binary form.
    if (format == PluginFormat::vst3) {
        juce::XmlElement record("VST3PluginState");
        record.createNewChildElement("IComponent")->addTextElement(pluginState.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary(record, session);
        return session;
    }
    // The LV2 session is a Turtle preset for the plug-in's URI, whose state carries the base64
    // plug-in state under the URI's StateString key.
    const juce::String uri(VANTREL_LV2_URI);
    const auto turtle = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                        "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                        "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n"
                        "<" + uri + "/savedState>\n"
                        "\ta pset:Preset ;\n"
                        "\tlv2:appliesTo <" + uri + "> ;\n"
                        "\tstate:state [\n"
                        "\t\t<" + uri + ":StateString> \"" + pluginState.toBase64Encoding() + "\"\n"
                        "\t] .\n";
    session.append(turtle.toRawUTF8(), turtle.getNumBytesAsUTF8());
    return session;
}

std::string ChainSettings::renderOptions() const
{
    std::string options = "--model " + quoted(model) + " --ir " + quoted(cabinet);
    // For example, bass 4 is written as " --bass 4.000000", since std::to_string prints six
    // decimals, and noiseGateActive 1 is written as " --gate on".
    for (const auto& row : renderOptionTable) {
        const auto value = parameters.find(row.parameter);
        if (value == parameters.end())
            continue;
        options += std::string(" ") + row.option + " " +
                   (row.isSwitch ? std::string(value->second > 0.5f ? "on" : "off") : std::to_string(value->second));
    }
    return options;
}

PluginHost::PluginHost()
{
    formats.addFormat(new juce::LV2PluginFormat());
    formats.addFormat(new juce::VST3PluginFormat());
}

const juce::PluginDescription* PluginHost::scan(PluginFormat format)
{
    // Only a successful scan is cached, so a format that found nothing is scanned again on the
    // next call.
    if (const auto known = scanned.find(format); known != scanned.end())
        return &known->second;
    juce::OwnedArray<juce::PluginDescription> found;
    for (auto* candidate : formats.getFormats()) {
        if (format == PluginFormat::vst3 && candidate->getName() == "VST3") {
            candidate->findAllTypesForFile(found, VANTREL_VST3_BUNDLE);
        } else if (format == PluginFormat::lv2 && candidate->getName() == "LV2") {
            // An LV2 host finds plug-ins by URI among the bundles of its search path.
            const auto uris = candidate->searchPathsForPlugins(juce::FileSearchPath(VANTREL_LV2_FOLDER), false);
            // For LV2, findAllTypesForFile is given the plug-in URI rather than a file path.
            if (uris.contains(VANTREL_LV2_URI))
                candidate->findAllTypesForFile(found, VANTREL_LV2_URI);
        }
    }
    if (found.isEmpty())
        return nullptr;
    // Only the first description found is kept, and the returned pointer points into the cache.
    return &scanned.emplace(format, *found.getFirst()).first->second;
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::create(PluginFormat format, double sampleRate,
                                                              int maximumBlockSize,
                                                              const juce::AudioProcessor::BusesLayout& layout,
                                                              juce::String& error)
{
    const auto* description = scan(format);
    if (description == nullptr) {
        error = "the scan found no " + formatName(format) + " plug-in";
        return nullptr;
    }
    auto instance = formats.createPluginInstance(*description, sampleRate, maximumBlockSize, error);
    if (instance == nullptr)
        return nullptr;
    // The layout is set before the rate and prepareToPlay, so the instance is prepared for the
    // channels it will be fed. A refused layout returns null along with the error text.
    if (!instance->setBusesLayout(layout)) {
        error = "the plug-in refused the layout";
        return nullptr;
    }
    instance->setRateAndBufferSizeDetails(sampleRate, maximumBlockSize);
    instance->prepareToPlay(sampleRate, maximumBlockSize);
    return instance;
}

std::vector<int> steadyBlockSizes(int totalFrames, int size)
{
    // For example, 1000 frames in blocks of 256 give 256, 256, 256 and 232.
    std::vector<int> sizes(static_cast<size_t>(totalFrames / size), size);
    if (totalFrames % size != 0)
        sizes.push_back(totalFrames % size);
    return sizes;
}

std::vector<int> changingBlockSizes(int totalFrames)
{
    std::vector<int> sizes;
    int size = smallestBlock;
    // For example, 2093 frames, one round of 2016 plus 77, give 32, 64, 128, 256, 512, 1024, then
    // 32 and 45, because the size wraps back to 32 after 1024.
    for (int remaining = totalFrames; remaining > 0;) {
        const int block = std::min(size, remaining);
        sizes.push_back(block);
        remaining -= block;
        size = size == largestBlock ? smallestBlock : size * 2;
    }
    return sizes;
}

Played playThrough(juce::AudioPluginInstance& instance, const std::vector<float>& track, int inputsCarrying,
                   const std::vector<int>& blockSizes)
{
    const int inputs = inputsCarrying;
    const int outputs = instance.getTotalNumOutputChannels();
    // Processing is in place, so the buffer needs as many channels as the larger of the input and
    // output counts. Each block views this one buffer, so no block may be longer than
    // largestBlock.
    juce::AudioBuffer<float> buffer(std::max(instance.getTotalNumInputChannels(), outputs), largestBlock);
    juce::MidiBuffer midi;
    Played played;
    played.channels.assign(static_cast<size_t>(outputs), std::vector<float>(track.size()));

    std::optional<AllocationCounter> afterFirstBlock;
    int start = 0;
    for (const int size : blockSizes) {
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), size);
        // Clearing leaves the channels that carry no track silent, such as the second channel of a
        // stereo LV2 bus when only one channel carries it.
        block.clear();
        for (int c = 0; c < inputs; ++c)
            block.copyFrom(c, 0, track.data() + start, size);
        instance.processBlock(block, midi);
        for (int c = 0; c < outputs; ++c)
            std::copy_n(block.getReadPointer(c), size, played.channels[static_cast<size_t>(c)].begin() + start);
        start += size;
        // The counter starts only once the first block has run, so the first block's allocations
        // are excluded. Its counts therefore cover the remaining blocks, one fewer than the number
        // of sizes.
        if (!afterFirstBlock)
            afterFirstBlock.emplace();
    }
    // With an empty list of sizes the counter never starts, and the counts keep Played's defaults.
    if (afterFirstBlock) {
        played.allocationsAfterFirstBlock = afterFirstBlock->count();
        played.freesAfterFirstBlock = afterFirstBlock->freeCount();
    }
    return played;
}

std::vector<float> renderWithVantrelRender(const std::vector<float>& track, double sampleRate,
                                           const ChainSettings& settings, const juce::File& folder)
{
    const auto input = folder.getChildFile("track.wav");
    const auto output = folder.getChildFile("rendered.wav");
    const auto log = folder.getChildFile("render.log");
    writeWav(input, {track}, sampleRate);
    const std::string command = std::string(VANTREL_RENDER_PROGRAM) + " " + settings.renderOptions() +
                                " --rate " + std::to_string(static_cast<int>(sampleRate)) + " --block " +
                                std::to_string(largestBlock) + " " + quoted(input) + " " + quoted(output) +
                                " 2>" + quoted(log);
    // A nonzero exit returns an empty vector, which callers detect as a size mismatch. The
    // renderer's stderr goes to render.log in the folder.
    if (std::system(command.c_str()) != 0)
        return {};
    // Only the first channel of the rendered file is returned.
    return readWav(output).channels.at(0);
}

}  // namespace vantrel::test
