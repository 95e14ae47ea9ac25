#pragma once
// Turning a model file into a running model: .nam validation and decoding,
// the table from architecture name to config parser, the file-version rules,
// and the entry points the processor and the composite models call.
// Any thread, off the audio path: loading reads files and allocates. Every
// entry point throws on failure and never returns a half-built model.
#include "nam/model/dsp.h"
#include "nam/model/model_config.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace nam {

// Any problem opening, parsing or checking the top-level shape of a .nam file.
class NamFileValidationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The decoded content of one model file.
struct ModelData {
    std::string version;
    std::string architecture;
    nlohmann::json config;
    nlohmann::json metadata;  // null when the file has none
    std::vector<float> weights;
    double expected_sample_rate = -1.0;  // -1 when the file does not say
};

// Architecture name -> parser. Created on first use with the built-in
// architectures; not locked, so registrations belong to start-up.
class ConfigParserRegistry {
public:
    static ConfigParserRegistry& instance();

    void register_parser(const std::string& name, ConfigParser parser);
    std::unique_ptr<ModelConfig> create(const std::string& name, const nlohmann::json& config,
                                        double sample_rate) const;

private:
    ConfigParserRegistry();
    std::unordered_map<std::string, ConfigParser> parsers;
};

void register_config_parser(const std::string& name, ConfigParser parser);
std::unique_ptr<ModelConfig> create_model_config(const std::string& name, const nlohmann::json& config,
                                                 double sample_rate);

// Ordered by strength: a file gets the strongest level any checker grants.
enum class VersionSupport { Unsupported = 0, Partial = 1, Full = 2 };

struct Version {
    int major = 0;
    int minor = 0;
    int patch = 0;
};

class IVersionSupportChecker {
public:
    virtual ~IVersionSupportChecker() = default;
    virtual VersionSupport support_level(const std::string& version) = 0;
};

Version parse_version(const std::string& text);
void register_version_support_checker(std::shared_ptr<IVersionSupportChecker> checker);
VersionSupport get_version_support(const std::string& text);
// Partial: one warning line on standard error. Unsupported: throws.
void check_model_version(const std::string& text);

// Validates a .nam file and returns its root object. A path that is missing, not a regular file
// (a FIFO is refused, not waited on) or larger than 256 MB throws NamFileValidationError
// "Could not validate .nam file [path]: ..."; syntax errors, numbers beyond the float range and
// JSON nested more than 256 levels deep throw it as "Could not parse .nam file [path]: ...".
nlohmann::json read_model_json(const std::filesystem::path& path);
// Throws std::runtime_error for a weight that is not a finite float or a sample_rate that is
// neither -1 nor within (0, kMaxSampleRate]; the JSON library's type_error for wrong value types.
void model_data_from_json(const nlohmann::json& json, ModelData& data);
// With prewarm_override, every model constructed during the build starts with
// that prewarm-on-reset choice; the returned model gets the caller's previous
// thread default back. Models nested deeper than kMaxModelNesting are refused.
std::unique_ptr<DSP> build_model(ModelData data, std::optional<bool> prewarm_override = std::nullopt);

// A .nam file, or a .wav impulse response (any letter case) as a Linear model of its first
// kMaxReceptiveField frames.
std::unique_ptr<DSP> load_model(const std::filesystem::path& path, std::optional<bool> prewarm_override = std::nullopt);
std::unique_ptr<DSP> load_model(const std::filesystem::path& path, ModelData& data,
                                std::optional<bool> prewarm_override = std::nullopt);
std::unique_ptr<DSP> load_model_from_json(const nlohmann::json& json,
                                          std::optional<bool> prewarm_override = std::nullopt);
std::unique_ptr<DSP> load_model_from_json(const nlohmann::json& json, ModelData& data,
                                          std::optional<bool> prewarm_override = std::nullopt);

}  // namespace nam
