/*
 * Turns fuzzer bytes into JSON model files. ByteSource walks the bytes once, and ModelGenerator
 * draws each of its choices from it, so the same bytes always give the same file. model() picks an
 * architecture, recursing into condition models, sequences and containers, and wraps config and
 * weights through file(). Weight counts come from each shape's own formula, and weights() then
 * sometimes makes the count wrong. edit() then rewrites the finished tree, collecting candidates
 * again before every edit.
 */
#pragma once
// Turns fuzzer bytes into a model file: mostly well-formed descriptions of every architecture
// (nested condition models, sequences and containers, odd and extreme sizes, short and long weight
// lists), then a few edits that put hostile values where the loader must refuse them.
// Header-only; any thread.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/nam/support/wavenet_model_builder.h"

namespace vantrel::fuzz {

using nlohmann::json;

// Reads the input front to back; zeros once it runs out, which picks the first (plain) choice.
class ByteSource {
public:
    // The bytes are not copied, so the buffer must outlive the source.
    ByteSource(const uint8_t* data, std::size_t size)
        : data(data),
          size(size)
    { }

    // Once position reaches size, each call returns 0 and position stays put, so an exhausted
    // input keeps giving the same answers.
    uint8_t byte() { return position < size ? data[position++] : 0; }
    // Only the low bit counts, so an exhausted input gives false.
    bool flag() { return byte() & 1; }
    // 0 .. count - 1.
    int pick(int count) { return count <= 1 ? 0 : byte() % count; }
    // True about once in `every` calls.
    bool rarely(int every) { return byte() % every == every - 1; }
    // The index goes through pick, so an exhausted input or a one-entry list returns the first
    // element.
    template <typename T> const T& from(const std::vector<T>& choices)
    {
        return choices[static_cast<std::size_t>(pick(static_cast<int>(choices.size())))];
    }
    // A weight in [-0.5, 0.5].
    float weight() { return (static_cast<float>(byte()) - 127.5f) / 255.0f; }

private:
    // Not owned; read only through byte().
    const uint8_t* data;
    std::size_t size;
    // Only ever grows, one step per byte() call that still has data.
    std::size_t position = 0;
};

// Values the loader must refuse (or handle) where a size belongs.
inline json hostile_number(ByteSource& in)
{
    // Mixes kinds of failure: zero and negatives, values around 2^20 and the int limits, 2^32 + 1
    // (past any 32-bit integer), non-integers, doubles beyond float range (1e39 is above the
    // largest float), and values of the wrong JSON type (string, null, bool, empty array and
    // object).
    static const std::vector<json> values = {
        0,   -1,   -7,    1025,   4096, 1 << 19, 1 << 20, (1 << 20) + 1, INT_MAX,       INT_MIN,       4294967297LL,
        2.5, 1e10, 1e300, -1e300, 1e39, "3",     nullptr, true,          json::array(), json::object()};
    return in.from(values);
}

// Holds only a reference to the ByteSource, so model() and edit() move one shared cursor, and the
// source must outlive the generator.
class ModelGenerator {
public:
    explicit ModelGenerator(ByteSource& in)
        : in(in)
    { }

    // A complete model file; depth bounds the nesting the generator itself produces.
    json model(int depth = 0)
    {
        // At depth 3 only cases 0 to 4 can come up, and wavenet() draws no condition model there,
        // so the generator's own nesting stops at depth 3.
        const int kinds = depth < 3 ? 8 : 5;
        switch (in.pick(kinds)) {
        case 0:
            return wavenet(depth, false);
        case 1:
            return a2();
        case 2:
            return convnet();
        case 3:
            return lstm();
        case 4:
            return linear();
        case 5:
            return wavenet(depth, true);
        case 6:
            return sequential(depth);
        default:
            return container(depth);
        }
    }

    // A few edits anywhere in the file: a hostile number, a dropped key, a weight list cut short.
    void edit(json& file)
    {
        // From 0 to 3 edits. Pointers are collected again each round because erasing a key, or
        // swapping a number for an array or object, changes the tree that the earlier pointers
        // point into.
        const int edits = in.pick(4);
        for (int e = 0; e < edits; ++e) {
            std::vector<json*> numbers;
            std::vector<std::pair<json*, std::string>> keys;
            collect(file, numbers, keys);
            switch (in.pick(3)) {
            case 0:
                if (!numbers.empty())
                    *numbers[static_cast<std::size_t>(in.pick(static_cast<int>(numbers.size())))] = hostile_number(in);
                break;
            case 1:
                if (!keys.empty()) {
                    const auto& [object, key] = keys[static_cast<std::size_t>(in.pick(static_cast<int>(keys.size())))];
                    object->erase(key);
                }
                break;
            default:
                // Only the top-level weights list is trimmed. collect() skips every "weights" key,
                // so cases 0 and 1 never touch any weight list, nested ones included.
                if (file.contains("weights") && file["weights"].is_array() && !file["weights"].empty())
                    file["weights"].erase(file["weights"].size() - 1);
                break;
            }
        }
    }

private:
    // Listing 1 twice makes it twice as likely as the other sizes. Several sizes sit one off a
    // power of two.
    int small_size() { return in.from(std::vector<int> {1, 2, 3, 1, 4, 5, 7, 8, 9, 16, 17, 24, 31, 33}); }

    // The exact number of weights most of the time; sometimes one off, empty or a few.
    std::vector<float> weights(std::size_t exact)
    {
        std::size_t count = exact;
        // Cases 0 to 4 keep the exact count (5 in 8). Case 5 adds one. Case 6 removes one,
        // stopping at 0. Case 7 draws 0 to 7.
        switch (in.pick(8)) {
        case 5:
            count = exact + 1;
            break;
        case 6:
            count = exact > 0 ? exact - 1 : 0;
            break;
        case 7:
            count = in.pick(8);
            break;
        default:
            break;
        }
        // An exact count above 200000 is replaced by 0 to 7 values, so building the list stays
        // cheap.
        if (count > 200000)
            count = in.pick(8);  // hostile shapes: never build huge lists
        std::vector<float> values(count);
        for (float& value : values)
            value = in.weight();
        return values;
    }

    json file(const std::string& architecture, json config, std::vector<float> weight_list)
    {
        // rarely(16) is true only for bytes with 15 in their low four bits, so "0.8.0" appears
        // about once in 16 files.
        json result = {{"version", in.rarely(16) ? "0.8.0" : "0.5.0"},
                       {"architecture", architecture},
                       {"config", std::move(config)},
                       {"weights", std::move(weight_list)}};
        if (in.rarely(4))
            result["sample_rate"] = 48000;
        return result;
    }

    std::string activation()
    {
        static const std::vector<std::string> names = {
            "Tanh",     "ReLU", "Hardtanh",  "Fasttanh", "LeakyReLU:0.2",
            "Sigmoid",  "SiLU", "Hardswish", "Softsign", "LeakyHardtanh:-0.5,0.5,0.1,0.2",
            "PReLU:0.3"};
        // Some names carry colon-separated parameters after the name; they go on as plain strings.
        return in.from(names);
    }

    test::LayerArraySpec array(int input_size, int condition_size, int channels, int head_size)
    {
        // One to four layers. Dilation 1 is listed twice, so it is drawn most often.
        const int layers = 1 + in.pick(4);
        std::vector<int> dilations;
        for (int l = 0; l < layers; ++l)
            dilations.push_back(in.from(std::vector<int> {1, 2, 3, 4, 8, 16, 64, 1}));
        test::LayerArraySpec a = test::uniform_array(input_size, condition_size, channels, head_size, dilations,
                                                     in.from(std::vector<int> {3, 1, 2, 3, 6}));
        // With legacy keys the loop and optional blocks below are skipped, so the array keeps
        // uniform_array's settings.
        a.legacy_keys = in.rarely(4);
        if (a.legacy_keys)
            return a;
        for (int l = 0; l < layers; ++l) {
            a.kernel_sizes[l] = in.from(std::vector<int> {3, 1, 2, 5});
            a.activations[l] = activation();
            if (in.rarely(3)) {
                std::string slopes = "PReLU:";
                // One slope per channel, 0.05 apart. With 3 channels this gives
                // "PReLU:0.050000,0.100000,0.150000", since std::to_string prints six decimals.
                for (int c = 0; c < channels; ++c)
                    slopes += (c ? "," : "") + std::to_string(0.05 * (c + 1));
                a.activations[l] = slopes;
            }
            a.gating_modes[l] = in.from(std::vector<std::string> {"none", "none", "gated", "blended"});
            a.secondary_activations[l] = activation();
        }
        if (in.rarely(4))
            a.bottleneck = 1 + in.pick(channels);
        if (in.rarely(4)) {
            a.head1x1_active = true;
            a.head1x1_out_channels = 1 + in.pick(4);
        }
        // The layer 1x1 can be switched off only when bottleneck_or_channels() equals channels,
        // and then only about once in four draws.
        a.layer1x1_active = !(a.bottleneck_or_channels() == channels && in.rarely(4));
        if (in.rarely(4))
            a.groups_input = channels % 2 == 0 ? 2 : 1;
        if (in.rarely(4)) {
            a.head_kernel_size = 1 + in.pick(4);
            a.head_dilation = 1 + in.pick(3);
        }
        // Each FiLM position is switched on on its own, about once in eight. The two checks after
        // the loop switch off the post-1x1 FiLMs whose 1x1 is inactive.
        for (int f = 0; f < test::kFilmPositionCount; ++f)
            if (in.rarely(8))
                a.films[f] = {true, in.flag(), 1};
        if (!a.layer1x1_active)
            a.films[test::kLayer1x1PostFilm].active = false;
        if (!a.head1x1_active)
            a.films[test::kHead1x1PostFilm].active = false;
        return a;
    }

    json wavenet(int depth, bool slimmable)
    {
        test::WaveNetSpec net;
        net.in_channels = in.rarely(4) ? 2 : 1;
        const int arrays = 1 + in.pick(2);
        int condition_size = net.in_channels;
        json condition;
        if (depth < 3 && in.rarely(4)) {
            condition = model(depth + 1);
            // Drawn on its own, without looking at the condition model, so it can disagree with
            // that model's real output count.
            condition_size = 1 + in.pick(2);  // right when the condition model has that many outputs
        }
        int input_size = net.in_channels;
        int head_input = 0;
        for (int p = 0; p < arrays; ++p) {
            // Each later array takes the previous head size as its channel count and the previous
            // channel count as its input size, chaining the arrays.
            const int channels = p == 0 ? small_size() : head_input;
            // Only the last array's head is kept to 1 or 2 outputs.
            const int head_size = p + 1 < arrays ? small_size() : 1 + in.pick(2);
            test::LayerArraySpec a = array(input_size, condition_size, channels, head_size);
            // In about 7 of 8 mismatches, the bottleneck and head 1x1 are cleared so the rows
            // match again. The rest are left mismatched.
            if (p > 0 && a.head_input_rows() != head_input && !in.rarely(8)) {
                a.bottleneck = 0;
                a.head1x1_active = false;
                a.films[test::kHead1x1PostFilm].active = false;
            }
            net.arrays.push_back(a);
            input_size = channels;
            head_input = head_size;
        }
        // A post-stack head is only added to non-slimmable nets, about once in six.
        if (!slimmable && in.rarely(6))
            net.head = test::PostHeadSpec {1 + in.pick(4), 1, {1 + in.pick(3), 1}, activation()};
        json config = test::config_json(net);
        if (!condition.is_null())
            config["condition_dsp"] = condition;
        if (slimmable) {
            for (std::size_t p = 0; p < net.arrays.size(); ++p) {
                if (!in.flag())
                    continue;
                json allowed = json::array();
                // Starts at 1 and adds 1 to 4 each step, drawn again every step, then appends the
                // full width. With 8 channels and steps of 3 this gives [1, 4, 7, 8]. With 1
                // channel the loop never runs, and the list is just [1].
                for (int c = 1; c < net.arrays[p].channels; c += 1 + in.pick(4))
                    allowed.push_back(c);
                allowed.push_back(net.arrays[p].channels);
                config["layers"][p]["slimmable"] = {{"method", "slice_channels_uniform"},
                                                    {"kwargs", {{"allowed_channels", allowed}}}};
            }
        }
        // The count comes from net alone. The condition model is a full file inside config with
        // its own weights list.
        return file("WaveNet", config, weights(test::weight_count(net)));
    }

    json a2()
    {
        // A2 is only generated at widths 8 and 3.
        const int channels = in.flag() ? 8 : 3;
        return file("WaveNet", test::a2_config_json(channels), weights(test::weight_count(test::a2_shape(channels))));
    }

    json convnet()
    {
        const int channels = small_size(), in_channels = 1 + in.pick(2), out_channels = in.rarely(4) ? 2 : 1;
        const bool batchnorm = in.flag();
        std::vector<int> dilations;
        for (int d = 0, count = 1 + in.pick(4); d < count; ++d)
            dilations.push_back(in.from(std::vector<int> {1, 2, 4, 8, 3}));
        const int groups = channels % 2 == 0 && in_channels % 2 == 0 && in.rarely(4) ? 2 : 1;
        std::size_t count = 0;
        for (std::size_t i = 0; i < dilations.size(); ++i) {
            const int in_rows = i == 0 ? in_channels : channels;
            // Worked count: channels 4, in_channels 1, groups 1, one dilation, no batchnorm gives
            // 2*1*4 + 4 = 12. The output part adds 1*4 + 1 = 5, for 17 in all. With batchnorm the
            // layer gives 8 + 17 = 25, for 30 in all. Groups is 2 only when both sizes are even,
            // so the division is exact.
            count +=
                2 * static_cast<std::size_t>(in_rows) * channels / groups + (batchnorm ? 4 * channels + 1 : channels);
        }
        count += static_cast<std::size_t>(out_channels) * channels + out_channels;
        const json config = {{"channels", channels},
                             {"dilations", dilations},
                             {"batchnorm", batchnorm},
                             {"activation", test::detail::activation_json(activation())},
                             {"groups", groups},
                             {"in_channels", in_channels},
                             {"out_channels", out_channels}};
        return file("ConvNet", config, weights(count));
    }

    json lstm()
    {
        const int layers = in.pick(3), in_channels = 1 + in.pick(2),
                  hidden = in.from(std::vector<int> {8, 3, 16, 1, 0, 12});
        const int out_channels = in.rarely(4) ? 2 : 1;
        // Worked count: one layer, in_channels 1, hidden 8, one output. The output part gives 8 +
        // 1 = 9. The layer gives 4*8*(1+8) + 6*8 = 336, for 345 in all. With zero layers or hidden
        // 0, only the output part remains.
        std::size_t count = static_cast<std::size_t>(out_channels) * hidden + out_channels;
        for (int l = 0; l < layers; ++l) {
            const std::size_t inputs = l == 0 ? in_channels : hidden;
            count += 4 * static_cast<std::size_t>(hidden) * (inputs + hidden) + 6 * static_cast<std::size_t>(hidden);
        }
        const json config = {{"num_layers", layers},
                             {"input_size", in_channels},
                             {"hidden_size", hidden},
                             {"in_channels", in_channels},
                             {"out_channels", out_channels}};
        return file("LSTM", config, weights(count));
    }

    json linear()
    {
        const int taps = in.from(std::vector<int> {4, 1, 0, 33, 1100}), in_channels = 1 + in.pick(2);
        // Two input channels allow only 2 or 1 outputs. One input allows 1 or 2.
        const int out_channels = in_channels == 1 ? 1 + in.pick(2) : in.from(std::vector<int> {2, 1});
        const bool bias = in.flag();
        // Worked count: 33 taps, one input, two outputs, with bias. responses = 2 and biases = 2,
        // so 2*33 + 2 = 68 weights.
        const int responses = in_channels == out_channels ? 1 : std::max(in_channels, out_channels);
        const int biases = bias ? (in_channels == 1 && out_channels > 1 ? out_channels : 1) : 0;
        const json config = {{"receptive_field", taps},
                             {"bias", bias},
                             {"in_channels", in_channels},
                             {"out_channels", out_channels},
                             {"implementation", in.from(std::vector<std::string> {"auto", "direct", "fft"})}};
        return file("Linear", config, weights(static_cast<std::size_t>(responses) * taps + biases));
    }

    json sequential(int depth)
    {
        json models = json::array();
        for (int i = 0, count = 1 + in.pick(3); i < count; ++i)
            models.push_back(model(depth + 1));
        // Sequential and container files carry no weights of their own. Each child is a full file
        // with its own list.
        return file("Sequential", {{"models", models}}, {});
    }

    json container(int depth)
    {
        json submodels = json::array();
        const int count = 1 + in.pick(3);
        for (int i = 0; i < count; ++i)
            submodels.push_back({{"max_value", i + 1 == count ? 1.0 : (i + 1.0) / count}, {"model", model(depth + 1)}});
        return file("SlimmableContainer", {{"submodels", submodels}}, {});
    }

    // Numbers in configs and keys of config objects, for the edits; weights are left alone.
    static void collect(json& value, std::vector<json*>& numbers, std::vector<std::pair<json*, std::string>>& keys)
    {
        // Every numeric leaf outside a weights list is a candidate, top-level values such as
        // sample_rate included.
        if (value.is_number()) {
            numbers.push_back(&value);
        } else if (value.is_object()) {
            for (auto& [key, child] : value.items()) {
                if (key == "weights")
                    continue;
                // Every object key except weights can be erased, top-level keys such as
                // "architecture" and "config" included.
                keys.emplace_back(&value, key);
                collect(child, numbers, keys);
            }
        } else if (value.is_array()) {
            for (auto& child : value)
                collect(child, numbers, keys);
        }
    }

    // A reference, not a copy: draws here advance the caller's source.
    ByteSource& in;
};

}  // namespace vantrel::fuzz
