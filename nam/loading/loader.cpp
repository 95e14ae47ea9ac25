/*
 * Loads models from .nam JSON files or .wav impulse responses and builds them through a registry
 * of per-architecture config parsers. A load first fills a ModelData, either through
 * read_model_json then model_data_from_json, or through model_data_from_impulse_response for .wav.
 * build_model then checks the version, hands config and weights to the architecture's parser, and
 * applies loudness and level metadata. Version acceptance comes from a mutex-guarded list of
 * checkers whose strongest answer wins, with the built-in checker added on first use. A
 * thread-local counter caps how deeply builds nest, and an optional prewarm override lasts only
 * for one build.
 */
#include "nam/loading/loader.h"

#include "nam/loading/builtin_architectures.h"
#include "nam/loading/config_values.h"
#include "nam/loading/regular_file.h"
#include "nam/loading/wav_reader.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <mutex>
#include <sstream>
#include <tuple>

namespace nam {

namespace {

// The version a .wav impulse response is described with.
const char* const kWavModelVersion = "0.7.0";

// The whole text is digits '.' digits '.' digits, each part non-empty.
bool is_three_decimal_numbers(const std::string& text)
{
    int dots = 0;
    bool part_has_digit = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            part_has_digit = true;
        } else if (c == '.' && part_has_digit && dots < 2) {
            ++dots;
            part_has_digit = false;
        } else {
            return false;
        }
    }
    return dots == 2 && part_has_digit;
}

class CoreVersionSupportChecker : public IVersionSupportChecker {
public:
    VersionSupport support_level(const std::string& text) override
    {
        if (!is_three_decimal_numbers(text))
            return VersionSupport::Unsupported;
        // Digit-only parts can still exceed int, in which case parse_version throws out_of_range
        // and the exception leaves support_level.
        const Version version = parse_version(text);
        const Version earliest = parse_version("0.5.0");
        const Version latest = parse_version("0.7.0");
        // Compared as a tuple, so 0.4.9 is refused and 0.5.0 is accepted.
        if (std::tie(version.major, version.minor, version.patch) <
            std::tie(earliest.major, earliest.minor, earliest.patch))
            return VersionSupport::Unsupported;
        // After the earliest check, this refuses any newer minor or major: 0.6.3 goes on to Full,
        // while 0.8.0 and 1.0.0 are Unsupported.
        if (version.major > latest.major || version.minor > latest.minor)
            return VersionSupport::Unsupported;
        // Only a newer patch of the latest minor, such as 0.7.1, gets Partial; 0.7.0 itself is
        // Full.
        if (version.major == latest.major && version.minor == latest.minor && version.patch > latest.patch)
            return VersionSupport::Partial;
        return VersionSupport::Full;
    }
};

// One mutex guards the checker list for both registration and lookup. Order in the list does not
// change the answer, since lookup takes the maximum.
struct CheckerList {
    std::mutex mutex;
    std::vector<std::shared_ptr<IVersionSupportChecker>> checkers;
};

// Callers hold the list's mutex; the built-in checker enters on first use.
CheckerList& checker_list()
{
    static CheckerList list;
    return list;
}

void ensure_core_checker(CheckerList& list)
{
    // Both callers lock the list's mutex before calling, so this plain static flag is only touched
    // under that lock and the core checker is added exactly once.
    static bool inserted = false;
    if (!inserted) {
        list.checkers.insert(list.checkers.begin(), std::make_shared<CoreVersionSupportChecker>());
        inserted = true;
    }
}

// Rethrows std::stoi's exceptions with the whole version text. An empty part, as from "1.2", gives
// invalid_argument.
int parse_version_component(const std::string& part, const std::string& text)
{
    try {
        return std::stoi(part);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("Invalid version string: " + text);
    } catch (const std::out_of_range&) {
        throw std::out_of_range("Version string out of range: " + text);
    }
}

std::string lower_case_extension(const std::filesystem::path& path)
{
    // From the file name's last dot, so a file named just ".wav" counts too.
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    // A name without a dot yields an empty extension, which never equals ".wav", so such a path is
    // read as .nam JSON.
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

ModelData model_data_from_impulse_response(const std::filesystem::path& path)
{
    double sample_rate = 0.0;
    int channels = 0;
    // A response longer than a model's history may be is cut there, before the rest is read.
    std::vector<float> samples =
        read_wav_impulse_response(path, sample_rate, channels, static_cast<std::size_t>(kMaxReceptiveField));
    // The receptive field is the sample count divided by the channel count. out_channels is that
    // channel count, so the response becomes a single-input Linear model with one output per
    // channel.
    const auto frames = static_cast<uint64_t>(samples.size() / static_cast<std::size_t>(channels));

    ModelData data;
    data.version = kWavModelVersion;
    data.architecture = "Linear";
    data.config = {{"receptive_field", frames}, {"bias", false}, {"in_channels", 1}, {"out_channels", channels}};
    data.metadata = nullptr;
    data.weights = std::move(samples);
    // The file's own rate becomes the expected rate, which create later receives as the model's
    // training rate.
    data.expected_sample_rate = sample_rate;
    return data;
}

// A missing metadata object, a missing key and an explicit null all count as absent; a present
// string throws the library's type_error from get<double>.
std::optional<double> metadata_number(const nlohmann::json& metadata, const char* key)
{
    if (!metadata.is_object())
        return std::nullopt;
    const auto found = metadata.find(key);
    if (found == metadata.end() || found->is_null())
        return std::nullopt;
    return found->get<double>();
}

// A standard WaveNet is 400 kB of JSON text, and the parsed file takes more memory than its text:
// six hundred times that leaves room for any model, and a larger file is refused unread.
constexpr std::uint64_t kMaxModelFileSize = std::uint64_t {256} << 20;

// JSON nesting a model file may use: far above what nested models need, far below what would
// exhaust the stack of the functions that copy JSON values recursively.
constexpr int kMaxJsonDepth = 256;

// Refuses what the JSON library accepts but a model file must not hold.
class JsonLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs for every parse event with the current nesting depth. Returning true keeps every value, so
// the callback only ever refuses by throwing. Example: 1e39 and -1e39 are valid doubles but exceed
// FLT_MAX, so the parse stops at them.
bool check_json_event(int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed)
{
    if (depth > kMaxJsonDepth)
        throw JsonLimitError("JSON nested more than " + std::to_string(kMaxJsonDepth) + " levels deep");
    if (event == nlohmann::json::parse_event_t::value && parsed.is_number_float() &&
        !(std::fabs(parsed.get<double>()) <= FLT_MAX))
        throw JsonLimitError("number " + parsed.dump() + " is outside the float range");
    return true;
}

// Models built inside the current build on this thread (nested models build through here too).
thread_local int nesting_depth = 0;

// The constructor throws before incrementing when the limit is reached, so a refused build leaves
// the count unchanged. The destructor restores it on every exit, exceptions included. Being
// thread_local, each thread counts its own builds.
class NestingLevel {
public:
    NestingLevel()
    {
        if (nesting_depth >= kMaxModelNesting)
            throw std::runtime_error("Model files may nest models at most " + std::to_string(kMaxModelNesting) +
                                     " levels deep");
        ++nesting_depth;
    }
    ~NestingLevel() { --nesting_depth; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
};

std::unique_ptr<DSP> build_with_thread_default(ModelData& data)
{
    // Entered before anything else, so a composite model whose parser builds inner models through
    // here counts one more level for each of them.
    const NestingLevel level;
    // Checked again here because build_model also accepts ModelData that never went through
    // model_data_from_json.
    check_model_version(data.version);
    // Metadata is read before building, so a malformed loudness or level fails before any model is
    // constructed.
    const auto loudness = metadata_number(data.metadata, "loudness");
    const auto input_level = metadata_number(data.metadata, "input_level_dbu");
    const auto output_level = metadata_number(data.metadata, "output_level_dbu");

    std::unique_ptr<DSP> model;
    {
        // Scoped so the config object is destroyed once the model exists; the weights are moved
        // into create, leaving this copy's weights empty.
        auto config = create_model_config(data.architecture, data.config, data.expected_sample_rate);
        model = config->create(std::move(data.weights), data.expected_sample_rate);
    }
    // A parser's create may return null; that is reported by name instead of being dereferenced
    // below.
    if (!model)
        throw std::runtime_error("Model config for architecture " + data.architecture + " built no model");
    if (loudness)
        model->SetLoudness(*loudness);
    if (input_level)
        model->SetInputLevel(*input_level);
    if (output_level)
        model->SetOutputLevel(*output_level);
    return model;
}

}  // namespace

ConfigParserRegistry::ConfigParserRegistry()
{
    register_builtin_architectures(parsers);
}

ConfigParserRegistry& ConfigParserRegistry::instance()
{
    // A function-local static, built on the first call with the built-in parsers already present.
    // Later register_parser calls take no lock, so they must not run alongside lookups.
    static ConfigParserRegistry registry;
    return registry;
}

void ConfigParserRegistry::register_parser(const std::string& name, ConfigParser parser)
{
    // Duplicate names are refused rather than replaced, built-in names included.
    if (parsers.count(name) != 0)
        throw std::runtime_error("Config parser already registered for: " + name);
    parsers.emplace(name, std::move(parser));
}

std::unique_ptr<ModelConfig> ConfigParserRegistry::create(const std::string& name, const nlohmann::json& config,
                                                          double sample_rate) const
{
    const auto found = parsers.find(name);
    if (found == parsers.end())
        throw std::runtime_error("No config parser registered for architecture: " + name);
    // Exceptions raised by the parser itself pass through unchanged.
    return found->second(config, sample_rate);
}

void register_config_parser(const std::string& name, ConfigParser parser)
{
    ConfigParserRegistry::instance().register_parser(name, std::move(parser));
}

std::unique_ptr<ModelConfig> create_model_config(const std::string& name, const nlohmann::json& config,
                                                 double sample_rate)
{
    return ConfigParserRegistry::instance().create(name, config, sample_rate);
}

// Splits at the first two dots and keeps the rest, up to a newline, as the patch. Example: "1.2.3"
// gives 1, 2, 3, while "1.2" leaves the patch empty and throws invalid_argument.
Version parse_version(const std::string& text)
{
    std::istringstream stream(text);
    std::string major;
    std::string minor;
    std::string patch;
    std::getline(stream, major, '.');
    std::getline(stream, minor, '.');
    std::getline(stream, patch, '\n');

    Version version;
    version.major = parse_version_component(major, text);
    version.minor = parse_version_component(minor, text);
    version.patch = parse_version_component(patch, text);
    // std::stoi accepts a leading minus, so "-1.2.3" parses and is refused here.
    if (version.major < 0 || version.minor < 0 || version.patch < 0)
        throw std::invalid_argument("Negative version component: " + text);
    return version;
}

void register_version_support_checker(std::shared_ptr<IVersionSupportChecker> checker)
{
    // Refused up front so get_version_support never calls through an empty pointer.
    if (!checker)
        throw std::invalid_argument("version support checker cannot be null");
    CheckerList& list = checker_list();
    std::lock_guard<std::mutex> lock(list.mutex);
    ensure_core_checker(list);
    list.checkers.push_back(std::move(checker));
}

VersionSupport get_version_support(const std::string& text)
{
    CheckerList& list = checker_list();
    std::lock_guard<std::mutex> lock(list.mutex);
    ensure_core_checker(list);
    // Starting from Unsupported and taking the maximum means a registered checker can only raise a
    // version's support, never lower what the core checker grants. The lock is held while checkers
    // run, so a checker must not call back into these functions on the same non-recursive mutex.
    VersionSupport strongest = VersionSupport::Unsupported;
    for (const auto& checker : list.checkers)
        strongest = std::max(strongest, checker->support_level(text));
    return strongest;
}

void check_model_version(const std::string& text)
{
    switch (get_version_support(text)) {
    case VersionSupport::Full:
        return;
    case VersionSupport::Partial:
        std::cerr << "Model config is a partially-supported version " << text << ". Continuing with partial support."
                  << std::endl;
        return;
    case VersionSupport::Unsupported:
        // Unsupported leaves the switch for the throw below, as would a value outside the three
        // named cases.
        break;
    }
    throw std::runtime_error("Model config is an unsupported version " + text + ".");
}

nlohmann::json read_model_json(const std::filesystem::path& path)
{
    const std::string path_text = path.string();
    const auto invalid = [&path_text](const std::string& problem) {
        return NamFileValidationError("Could not validate .nam file [" + path_text + "]: " + problem);
    };
    // RegularFile applies the size limit itself and reports a single problem; each problem maps to
    // its own message.
    const RegularFile file(path, kMaxModelFileSize);
    switch (file.problem()) {
    case RegularFile::Problem::None:
        break;
    case RegularFile::Problem::Missing:
        throw invalid("file does not exist.");
    case RegularFile::Problem::CannotOpen:
        throw invalid("file could not be read.");
    case RegularFile::Problem::NotRegularFile:
        throw invalid("not a regular file.");
    case RegularFile::Problem::TooLarge:
        throw invalid("file is larger than " + std::to_string(kMaxModelFileSize >> 20) + " MB.");
    }
    // The whole file is read into one string of the size RegularFile reported, and a failed
    // read_at is reported as unreadable.
    std::string text(static_cast<std::size_t>(file.size()), '\0');
    if (!file.read_at(0, text.data(), text.size()))
        throw invalid("file could not be read.");

    nlohmann::json root;
    try {
        // Exceptions are on and comments are not ignored. The callback can stop the parse
        // part-way, so an overly deep or out-of-range file is refused as early as it is noticed.
        root = nlohmann::json::parse(text, check_json_event, true, false);
    } catch (const nlohmann::json::exception& parse_error) {
        // Syntax errors, and numbers beyond the double range (the library's out_of_range).
        throw NamFileValidationError("Could not parse .nam file [" + path_text + "]: " + parse_error.what());
    } catch (const JsonLimitError& limit) {
        throw NamFileValidationError("Could not parse .nam file [" + path_text + "]: " + limit.what());
    }
    // Only the presence of the four keys is checked here; their value types are checked when
    // model_data_from_json reads them.
    if (!root.is_object())
        throw NamFileValidationError("Invalid .nam file [" + path_text + "]: root JSON value must be an object.");
    for (const char* key : {"version", "architecture", "config", "weights"})
        if (!root.contains(key))
            throw NamFileValidationError("Invalid .nam file [" + path_text + "]: missing required key \"" +
                                         std::string(key) + "\".");
    return root;
}

void model_data_from_json(const nlohmann::json& json, ModelData& data)
{
    // Checked first, so a file of an unsupported version fails before its weights are converted.
    const auto version = json.at("version").get<std::string>();
    check_model_version(version);
    nlohmann::json config = json.at("config");
    const auto weights = json.find("weights");
    // read_model_json already requires this key, so this check matters for JSON handed straight to
    // load_model_from_json.
    if (weights == json.end())
        throw std::runtime_error("Corrupted model file is missing weights.");
    auto weight_values = weights->get<std::vector<float>>();
    // A number beyond the float range would have become an infinite weight.
    for (std::size_t i = 0; i < weight_values.size(); ++i)
        if (!std::isfinite(weight_values[i]))
            throw std::runtime_error("Invalid model: weight " + std::to_string(i) + " (" + (*weights)[i].dump() +
                                     ") is outside the float range");
    auto architecture = json.at("architecture").get<std::string>();
    const auto metadata = json.find("metadata");
    const auto sample_rate = json.find("sample_rate");
    // A missing sample_rate means -1, while an explicit null throws the library's type_error from
    // get<double>.
    const double expected_sample_rate = sample_rate != json.end() ? sample_rate->get<double>() : -1.0;
    // Models turn rates into sample counts (the LSTM's prewarm is half a second of them).
    if (expected_sample_rate != -1.0 && !(expected_sample_rate > 0.0 && expected_sample_rate <= kMaxSampleRate))
        throw std::runtime_error("Invalid model: sample_rate must be above 0 and at most " +
                                 std::to_string(static_cast<int>(kMaxSampleRate)) + " Hz, or -1 when unknown; got " +
                                 sample_rate->dump());

    // Everything above can throw; the caller's description changes only once all is read.
    data.version = version;
    data.architecture = std::move(architecture);
    data.config = std::move(config);
    data.metadata = metadata != json.end() ? *metadata : nlohmann::json(nullptr);
    data.weights = std::move(weight_values);
    data.expected_sample_rate = expected_sample_rate;
}

std::unique_ptr<DSP> build_model(ModelData data, std::optional<bool> prewarm_override)
{
    // Without an override, the build uses whatever prewarm default the thread already has.
    if (!prewarm_override)
        return build_with_thread_default(data);
    // Read before the scope changes the thread default, so it can be handed to the finished model.
    const bool previous_default = thread_prewarm_on_reset_default();
    std::unique_ptr<DSP> model;
    {
        PrewarmOnResetScope scope(*prewarm_override);
        model = build_with_thread_default(data);
    }
    // Only the returned model is reset here, after the scope has ended and restored the thread
    // default.
    model->SetPrewarmOnReset(previous_default);
    return model;
}

std::unique_ptr<DSP> load_model(const std::filesystem::path& path, ModelData& data,
                                std::optional<bool> prewarm_override)
{
    // The extension alone decides the format: ".wav" in any letter case goes to the WAV reader,
    // and everything else is read as .nam JSON.
    if (lower_case_extension(path) == ".wav")
        data = model_data_from_impulse_response(path);
    else
        model_data_from_json(read_model_json(path), data);
    // build_model takes its own copy of data, so the caller's ModelData keeps its weights after
    // the build.
    return build_model(data, prewarm_override);
}

std::unique_ptr<DSP> load_model(const std::filesystem::path& path, std::optional<bool> prewarm_override)
{
    ModelData data;
    // Local data is discarded once the model is built; the other overload exposes it to the
    // caller.
    return load_model(path, data, prewarm_override);
}

std::unique_ptr<DSP> load_model_from_json(const nlohmann::json& json, ModelData& data,
                                          std::optional<bool> prewarm_override)
{
    // data is filled before building, so if the build then throws, the caller still sees the
    // file's decoded content.
    model_data_from_json(json, data);
    return build_model(data, prewarm_override);
}

std::unique_ptr<DSP> load_model_from_json(const nlohmann::json& json, std::optional<bool> prewarm_override)
{
    ModelData data;
    return load_model_from_json(json, data, prewarm_override);
}

}  // namespace nam
