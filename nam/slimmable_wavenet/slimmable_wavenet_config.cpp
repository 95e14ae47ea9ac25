/*
 * Reads a WaveNet config, either at the top level or under "model", and turns each layer array's
 * "slimmable" object into a list of allowed channel counts. The rest of the config is parsed as an
 * ordinary WaveNet config. Both results, together with the condition model's JSON, go to
 * SlimmableWavenet.
 */
#include "nam/slimmable_wavenet/slimmable_wavenet_config.h"

#include <stdexcept>
#include <string>

#include "nam/loading/config_values.h"
#include "nam/slimmable_wavenet/slimmable_wavenet.h"
#include "nam/wavenet/config.h"

namespace nam::slimmable_wavenet {

std::unique_ptr<DSP> SlimmableWavenetConfig::create(std::vector<float> weights, double sample_rate)
{
    const nlohmann::json& wavenet_config = config.contains("model") ? config["model"] : config;
    std::vector<std::vector<int>> allowed;
    std::size_t index = 0;
    for (const nlohmann::json& layer : wavenet_config.at("layers")) {
        // Index used only in error messages, counting every array, slimmable or not.
        const std::string array = "SlimmableWavenet: layer array " + std::to_string(index++);
        std::vector<int> list;
        const auto slimmable = layer.find("slimmable");
        // A missing or non-object "slimmable" leaves the list empty, so the array is not
        // slimmable.
        if (slimmable != layer.end() && slimmable->is_object()) {
            const std::string method = slimmable->value("method", std::string());
            if (method != "slice_channels_uniform")
                throw std::runtime_error("SlimmableWavenet: unsupported slimmable method '" + method + "'");
            const auto kwargs = slimmable->find("kwargs");
            // Read before the kwargs check, since it bounds each allowed entry.
            const int channels = config_int(layer.at("channels"), array + ": channels", 1, kMaxChannels);
            if (kwargs != slimmable->end() && kwargs->is_object() && kwargs->contains("allowed_channels")) {
                // Whole numbers of channels the array has; a cast of 1e300 to int would be undefined.
                for (const nlohmann::json& entry : kwargs->at("allowed_channels"))
                    list.push_back(config_int(entry, array + ": allowed_channels", 1, channels));
            } else {
                // Without explicit sizes, every count is allowed; channels 4 gives {1, 2, 3, 4}.
                for (int c = 1; c <= channels; ++c)
                    list.push_back(c);
            }
        }
        // Empty lists are kept too, so list p stays aligned with layer array p.
        allowed.push_back(std::move(list));
    }
    // Also validates the arrays and the condition model. Ordering and the last-entry rule for the
    // lists are checked by the SlimmableWavenet constructor.
    wavenet::WaveNetConfig parsed = wavenet::WaveNetConfig::from_json(wavenet_config, expected_sample_rate);
    nlohmann::json condition;
    const auto found = wavenet_config.find("condition_dsp");
    if (found != wavenet_config.end() && !found->is_null())
        condition = *found;
    return std::make_unique<SlimmableWavenet>(std::move(parsed.layer_array_params), std::move(allowed),
                                              parsed.in_channels, parsed.with_head, std::move(condition),
                                              std::move(weights), parsed.head_scale, sample_rate);
}

}  // namespace nam::slimmable_wavenet
