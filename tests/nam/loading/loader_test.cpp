// Checks .nam validation and decoding, version rules, the parser registry and the build entry points.
#include "nam/loading/loader.h"
#include "nam/loading/config_values.h"
#include "tests/support/error_message.h"
#include "tests/support/fifo.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/wav_bytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

using nlohmann::json;

// What the test architecture saw on its last build.
struct Seen {
    // Config the parser received.
    json config;
    // Rate handed to the parser, which is -1 when the file states none.
    double sample_rate = 0.0;
    // Weights passed to create.
    std::vector<float> weights;
    // Prewarm-on-reset flag of the DSP right after construction, before the loader has finished
    // with it.
    bool prewarm_flag_at_construction = false;
};

// A function-local static shared by every test in the process; each build overwrites it, so a test
// reads it only after its own load.
Seen& seen()
{
    static Seen instance;
    return instance;
}

class RecordingConfig : public nam::ModelConfig {
public:
    explicit RecordingConfig(json config_)
        : config(std::move(config_))
    { }

    // Records the weights and the prewarm flag the new DSP starts with, then throws if the config
    // sets "fail"; recording comes first, so a failing build still updates seen().
    std::unique_ptr<nam::DSP> create(std::vector<float> weights, double sample_rate) override
    {
        seen().weights = std::move(weights);
        auto model = std::make_unique<nam::DSP>(1, 1, sample_rate);
        seen().prewarm_flag_at_construction = model->GetPrewarmOnReset();
        if (config.value("fail", false))
            throw std::runtime_error("test build failed");
        return model;
    }

private:
    json config;
};

const char* const kTestArchitecture = "LoaderTestArchitecture";

// Registration is global, and registering the same name twice throws, so the static initializer
// runs it once however many tests call SetUp.
void register_test_architecture()
{
    static const bool registered = [] {
        nam::register_config_parser(kTestArchitecture, [](const json& config, double sample_rate) {
            seen().config = config;
            seen().sample_rate = sample_rate;
            return std::make_unique<RecordingConfig>(config);
        });
        return true;
    }();
    (void) registered;
}

// The smallest document the loader accepts for the test architecture; it has no sample_rate, so
// the parser receives -1.
json model_json(const std::string& version = "0.5.0")
{
    return {{"version", version},
            {"architecture", kTestArchitecture},
            {"config", {{"size", 3}}},
            {"weights", {0.5, -1.25, 2}}};
}

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override { register_test_architecture(); }
    // Each fixture gets its own temporary folder from the member initializer, and TearDown removes
    // it along with whatever the test wrote.
    void TearDown() override { std::filesystem::remove_all(temporary_folder); }

    const std::filesystem::path& folder() const { return temporary_folder; }

    std::filesystem::path write(const std::string& text, const std::string& name = "model.nam") const
    {
        const auto path = folder() / name;
        // Binary mode writes the bytes exactly, so hand-built WAV data and line endings are not
        // altered.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    const std::filesystem::path temporary_folder = vantrel::test::makeTemporaryFolder("vantrel-loader");
};

TEST_F(LoaderTest, ValidationFailuresNameTheFileAndTheProblem)
{
    const auto missing = folder() / "missing.nam";
    EXPECT_THROW(nam::read_model_json(missing), nam::NamFileValidationError);
    // A missing path and a directory both fail before any reading, each with its own reason.
    EXPECT_EQ(vantrel::test::errorOf([&] { nam::read_model_json(missing); }),
              "Could not validate .nam file [" + missing.string() + "]: file does not exist.");
    EXPECT_EQ(vantrel::test::errorOf([&] { nam::read_model_json(folder()); }),
              "Could not validate .nam file [" + folder().string() + "]: not a regular file.");

    // Parses the same truncated text directly to get the JSON library's own message, which the
    // loader must append unchanged.
    std::string library_message;
    try {
        [[maybe_unused]] const auto never = json::parse("{\"version\": ");
    } catch (const json::parse_error& error) {
        library_message = error.what();
    }
    const auto broken = write("{\"version\": ");
    EXPECT_EQ(vantrel::test::errorOf([&] { nam::read_model_json(broken); }),
              "Could not parse .nam file [" + broken.string() + "]: " + library_message);
    EXPECT_NE(vantrel::test::errorOf([&] {
                  // Comments in the JSON are not accepted; only the prefix is checked.
                  nam::read_model_json(write("// comment\n{}"));
              }).find("Could not parse .nam file"),
              std::string::npos);

    struct Case {
        const char* text;
        const char* problem;
    };
    // Keys are checked in the order version, architecture, config, weights, and each case adds the
    // key the previous one lacked.
    const Case cases[] = {
        {"[]", "root JSON value must be an object."},
        {"{}", "missing required key \"version\"."},
        {R"({"version": "0.5.0"})", "missing required key \"architecture\"."},
        {R"({"version": "0.5.0", "architecture": "X"})", "missing required key \"config\"."},
        {R"({"version": "0.5.0", "architecture": "X", "config": {}})", "missing required key \"weights\"."},
    };
    for (const auto& c : cases) {
        const auto path = write(c.text);
        try {
            nam::read_model_json(path);
            ADD_FAILURE() << c.text << " accepted";
        } catch (const nam::NamFileValidationError& error) {
            EXPECT_EQ(error.what(), "Invalid .nam file [" + path.string() + "]: " + c.problem);
        }
    }
}

TEST_F(LoaderTest, OnlyRegularFilesOfAModelsSizeAreRead)
{
    // A FIFO named in a preset kept the loader thread waiting for a writer, and program exit with it.
    const auto fifo = folder() / "fifo.nam";
    vantrel::test::makeFifo(fifo.string());
    // The load runs under a five-second limit; finishedInTime false would mean the loader blocked
    // on the FIFO.
    const auto outcome = vantrel::test::errorOfReadingFifo(
        fifo.string(), [&] { nam::load_model(fifo); }, std::chrono::seconds(5));
    EXPECT_TRUE(outcome.finishedInTime);
    EXPECT_EQ(outcome.message, "Could not validate .nam file [" + fifo.string() + "]: not a regular file.");

    // A valid model in front of a (sparse) file too large to be one.
    const auto huge = write(model_json().dump());
    // A sparse resize to 256 MiB plus one byte exceeds the limit by a single byte, while the valid
    // JSON stays at the front.
    std::filesystem::resize_file(huge, (std::uintmax_t {256} << 20) + 1);
    EXPECT_EQ(vantrel::test::errorOf([&] { nam::load_model(huge); }),
              "Could not validate .nam file [" + huge.string() + "]: file is larger than 256 MB.");
}

TEST_F(LoaderTest, WrongValueTypesRaiseTheJsonLibrarysErrors)
{
    const auto with_field = [](const char* key, json value) {
        json model = model_json();
        model[key] = std::move(value);
        return model;
    };
    // Each document has one field of the wrong JSON type, and the library's type_error passes out
    // unwrapped.
    for (const json& model : {with_field("version", 5), with_field("architecture", json::array()),
                              with_field("weights", {1, "two"}), with_field("weights", json::object()),
                              with_field("sample_rate", "fast"), with_field("metadata", {{"loudness", "loud"}}),
                              with_field("metadata", {{"output_level_dbu", json::array()}})})
        EXPECT_THROW(nam::load_model(write(model.dump())), json::type_error) << model.dump();

    json no_weights = model_json();
    no_weights.erase("weights");
    nam::ModelData data;
    // Decoding already parsed JSON reports missing weights with its own message, not the file
    // validation text.
    EXPECT_EQ(vantrel::test::errorOf([&] { nam::model_data_from_json(no_weights, data); }),
              "Corrupted model file is missing weights.");
}

TEST_F(LoaderTest, VersionSupportTable)
{
    struct Case {
        const char* version;
        nam::VersionSupport level;
    };
    // Versions 0.5.0 to 0.7.0 are full, later 0.7 patches are partial, and anything else is
    // unsupported; leading zeros count, but prefixes, suffixes and a trailing newline do not.
    const Case cases[] = {
        {"0.5.0", nam::VersionSupport::Full},          {"0.6.3", nam::VersionSupport::Full},
        {"0.7.0", nam::VersionSupport::Full},          {"00.07.00", nam::VersionSupport::Full},
        {"0.7.1", nam::VersionSupport::Partial},       {"0.7.42", nam::VersionSupport::Partial},
        {"0.4.9", nam::VersionSupport::Unsupported},   {"0.8.0", nam::VersionSupport::Unsupported},
        {"1.0.0", nam::VersionSupport::Unsupported},   {"0.7", nam::VersionSupport::Unsupported},
        {"v0.5.0", nam::VersionSupport::Unsupported},  {"0.5.0-beta", nam::VersionSupport::Unsupported},
        {"0.5.0\n", nam::VersionSupport::Unsupported},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nam::get_version_support(c.version), c.level) << c.version;

    // Loading an unsupported version fails with a message that names it.
    for (const char* version : {"0.8.0", "1.0.0", "0.4.0"})
        EXPECT_EQ(vantrel::test::errorOf([&] { nam::load_model(write(model_json(version).dump())); }),
                  std::string("Model config is an unsupported version ") + version + ".");
    // A component too large for int throws out_of_range from the support check, while
    // check_model_version turns it into its own message.
    EXPECT_THROW(nam::get_version_support("0.12345678901.0"), std::out_of_range);
    EXPECT_EQ(vantrel::test::errorOf([] { nam::check_model_version("0.12345678901.0"); }),
              "Version string out of range: 0.12345678901.0");
}

TEST_F(LoaderTest, ParseVersion)
{
    // Leading spaces, a plus sign and text after the patch number are tolerated, so " 1.
    // +2.3rc\n7" reads as 1.2.3.
    const nam::Version version = nam::parse_version(" 1. +2.3rc\n7");
    EXPECT_EQ(version.major, 1);
    EXPECT_EQ(version.minor, 2);
    EXPECT_EQ(version.patch, 3);
    EXPECT_EQ(vantrel::test::errorOf([] { nam::parse_version("1.x.3"); }), "Invalid version string: 1.x.3");
    // Two components are not enough, and a negative component has a message of its own.
    EXPECT_EQ(vantrel::test::errorOf([] { nam::parse_version("1.2"); }), "Invalid version string: 1.2");
    EXPECT_EQ(vantrel::test::errorOf([] { nam::parse_version("1.-2.3"); }), "Negative version component: 1.-2.3");
    EXPECT_THROW(nam::parse_version("1.2.99999999999"), std::out_of_range);
}

TEST_F(LoaderTest, PartialVersionWarnsOnceWhenDecodingAndOnceWhenBuilding)
{
    const auto path = write(model_json("0.7.3").dump());
    std::ostringstream captured;
    // std::cerr is redirected into a local stream and restored before rethrowing; otherwise cerr
    // would keep pointing at a buffer destroyed when the test returns.
    auto* previous = std::cerr.rdbuf(captured.rdbuf());
    std::unique_ptr<nam::DSP> model;
    try {
        model = nam::load_model(path);
    } catch (...) {
        std::cerr.rdbuf(previous);
        throw;
    }
    std::cerr.rdbuf(previous);
    const std::string line = "Model config is a partially-supported version 0.7.3. Continuing with partial support.\n";
    // One warning comes from decoding and one from building, so the line appears exactly twice.
    EXPECT_EQ(captured.str(), line + line);
    EXPECT_NE(model, nullptr);
}

TEST_F(LoaderTest, ExtraVersionCheckersCanOnlyWiden)
{
    class WidensOneVersion : public nam::IVersionSupportChecker {
    public:
        nam::VersionSupport support_level(const std::string& version) override
        {
            return version == "0.9.9" ? nam::VersionSupport::Full : nam::VersionSupport::Unsupported;
        }
    };
    EXPECT_EQ(nam::get_version_support("0.9.9"), nam::VersionSupport::Unsupported);
    // Registration is global and stays in force for the rest of the process.
    nam::register_version_support_checker(std::make_shared<WidensOneVersion>());
    EXPECT_EQ(nam::get_version_support("0.9.9"), nam::VersionSupport::Full);
    // A checker can only widen: 0.6.0 stays full although the new checker calls it unsupported,
    // and 0.9.8 stays unsupported.
    EXPECT_EQ(nam::get_version_support("0.6.0"), nam::VersionSupport::Full);
    EXPECT_EQ(nam::get_version_support("0.9.8"), nam::VersionSupport::Unsupported);
    EXPECT_EQ(vantrel::test::errorOf([] { nam::register_version_support_checker(nullptr); }),
              "version support checker cannot be null");
}

TEST_F(LoaderTest, RegistryRejectsUnknownAndDuplicateNames)
{
    EXPECT_EQ(vantrel::test::errorOf([&] {
                  // Architecture names are matched exactly, so lowercase "wavenet" has no parser.
                  nam::load_model(write(json {{"version", "0.5.0"},
                                              {"architecture", "wavenet"},
                                              {"config", json::object()},
                                              {"weights", json::array()}}
                                            .dump()));
              }),
              "No config parser registered for architecture: wavenet");
    // SetUp already registered the test architecture, so registering it again throws.
    EXPECT_EQ(vantrel::test::errorOf(
                  [] { nam::register_config_parser(kTestArchitecture, [](const json&, double) { return nullptr; }); }),
              std::string("Config parser already registered for: ") + kTestArchitecture);
}

TEST_F(LoaderTest, DecodesIntoModelDataAndHandsConfigAndRateToTheParser)
{
    json model = model_json();
    // A null loudness counts as absent and the input level is kept; the whole metadata object,
    // including "gear", reaches ModelData unchanged.
    model["metadata"] = {{"loudness", nullptr}, {"input_level_dbu", 12.1}, {"gear", "amp"}};
    nam::ModelData data;
    const auto built = nam::load_model(write(model.dump()), data);
    EXPECT_EQ(data.version, "0.5.0");
    EXPECT_EQ(data.architecture, kTestArchitecture);
    EXPECT_EQ(data.config, (json {{"size", 3}}));
    EXPECT_EQ(data.metadata, model["metadata"]);
    EXPECT_EQ(data.weights, (std::vector<float> {0.5f, -1.25f, 2.0f}));
    // With no sample_rate the decoded rate is -1, and the parser sees the same value.
    EXPECT_EQ(data.expected_sample_rate, -1.0);
    EXPECT_EQ(seen().sample_rate, -1.0);
    EXPECT_EQ(seen().config, data.config);
    EXPECT_EQ(seen().weights, data.weights);
    EXPECT_FALSE(built->HasLoudness());
    EXPECT_TRUE(built->HasInputLevel());
    // The level is stored as float, so 12.1 comes back as the nearest float, widened to double.
    EXPECT_EQ(built->GetInputLevel(), static_cast<double>(12.1f));
    EXPECT_FALSE(built->HasOutputLevel());

    // The second load goes through the JSON entry point with a stated rate and different metadata.
    model["sample_rate"] = 48000;
    model["metadata"] = {{"loudness", -20.5}, {"output_level_dbu", 4}};
    const auto loaded_from_json = nam::load_model_from_json(model);
    EXPECT_EQ(seen().sample_rate, 48000.0);
    EXPECT_EQ(loaded_from_json->GetExpectedSampleRate(), 48000.0);
    EXPECT_EQ(loaded_from_json->GetLoudness(), -20.5);
    EXPECT_EQ(loaded_from_json->GetOutputLevel(), 4.0);
}

TEST_F(LoaderTest, PrewarmOverrideAppliesWhileBuildingOnly)
{
    const auto path = write(model_json().dump());
    // Passing false overrides the thread's prewarm default during the build only: the DSP starts
    // with false, yet the returned model reports true and the thread default is true again.
    auto model = nam::load_model(path, false);
    EXPECT_FALSE(seen().prewarm_flag_at_construction);
    EXPECT_TRUE(model->GetPrewarmOnReset());
    EXPECT_TRUE(nam::thread_prewarm_on_reset_default());

    // Without an override, the constructed DSP starts with the default of true.
    model = nam::load_model(path);
    EXPECT_TRUE(seen().prewarm_flag_at_construction);

    json failing = model_json();
    failing["config"]["fail"] = true;
    // The thread default is restored even when the build throws.
    EXPECT_THROW(nam::load_model_from_json(failing, false), std::runtime_error);
    EXPECT_TRUE(nam::thread_prewarm_on_reset_default());
}

TEST_F(LoaderTest, WavFileOfAnyCaseBecomesALinearDescription)
{
    // 16-bit stereo, 3 frames, interleaved L R.
    const std::vector<int16_t> interleaved {16384, -16384, 8192, -8192, 0, 32767};
    std::string bytes = "RIFF";
    // Appends the low count bytes of value, least significant first, as RIFF fields are
    // little-endian.
    const auto put = [&bytes](uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<char>(value >> (8 * i)));
    };
    // The RIFF size is 48: "WAVE" 4, the fmt chunk header and body 8 + 16 = 24, the data header 8,
    // and the data 12.
    put(4 + 24 + 8 + 12, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    // Format tag 1 (integer PCM), 2 channels, 22050 Hz, 22050 x 4 bytes per second, 4-byte frames
    // and 16 bits per sample.
    put(1, 2);
    put(2, 2);
    put(22050, 4);
    put(22050 * 4, 4);
    put(4, 2);
    put(16, 2);
    bytes += "data";
    // 12 data bytes: 3 frames x 2 channels x 2 bytes.
    put(12, 4);
    for (int16_t sample : interleaved)
        put(static_cast<uint16_t>(sample), 2);
    const auto path = write(bytes, "cabinet.WAV");

    nam::ModelData data;
    const auto model = nam::load_model(path, data);
    EXPECT_EQ(data.version, "0.7.0");
    EXPECT_EQ(data.architecture, "Linear");
    // The description has one input, one output per file channel, no bias and the frame count as
    // receptive field, with version 0.7.0 and no metadata.
    EXPECT_EQ(data.config, (json {{"receptive_field", 3}, {"bias", false}, {"in_channels", 1}, {"out_channels", 2}}));
    EXPECT_TRUE(data.metadata.is_null());
    // Weights are channel-major and scaled by 1/32768: left 16384, 8192, 0 gives 0.5, 0.25, 0;
    // right -16384, -8192, 32767 gives -0.5, -0.25, 32767/32768.
    EXPECT_EQ(data.weights, (std::vector<float> {0.5f, 0.25f, 0.0f, -0.5f, -0.25f, 32767.0f / 32768.0f}));
    EXPECT_EQ(data.expected_sample_rate, 22050.0);
    EXPECT_EQ(model->NumInputChannels(), 1);
    EXPECT_EQ(model->NumOutputChannels(), 2);
}

// A long recording used as a model became a response of as many taps; only the frames a model may
// keep are read now, and the one after them (not a number here) is never decoded.
TEST_F(LoaderTest, WavModelKeepsTheFramesAModelMayUse)
{
    using namespace vantrel::test::wav_bytes;
    Format mono_float;
    // Tag 3 marks IEEE float samples, here 32-bit mono.
    mono_float.tag = 3;
    mono_float.bitsPerSample = 32;
    const auto kept = static_cast<std::size_t>(nam::kMaxReceptiveField);
    const auto ramp = [](std::size_t frame) { return static_cast<float>(frame % 1000) / 1000.0f; };
    Bytes samples;
    samples.reserve(4 * (kept + 1));
    for (std::size_t frame = 0; frame <= kept; ++frame) {
        // Frames below kept follow a ramp that repeats every 1000 frames, and frame kept is NaN.
        const float value = frame < kept ? ramp(frame) : std::nanf("");
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        put32(samples, bits);
    }
    const auto path = folder() / "long.wav";
    writeBytes(path, wavFile({{"fmt ", mono_float.body()}, {"data", samples}}));

    nam::ModelData data;
    const auto model = nam::load_model(path, data);
    EXPECT_EQ(data.config.at("receptive_field"), kept);
    // Exactly kept weights are produced, so the NaN frame past the limit never reaches them.
    ASSERT_EQ(data.weights.size(), kept);
    for (std::size_t frame : {std::size_t {0}, std::size_t {1234}, kept - 1})
        EXPECT_EQ(data.weights[frame], ramp(frame)) << frame;
}

TEST_F(LoaderTest, ReadsARealUserModelWithWindowsLineEndings)
{
    // VANTREL_TEST_DATA_DIR names the test data folder; this file has CRLF line endings.
    const auto path = std::filesystem::path(VANTREL_TEST_DATA_DIR) / "wavenet-small-crlf.nam";
    nam::ModelData data;
    nam::model_data_from_json(nam::read_model_json(path), data);
    EXPECT_EQ(data.version, "0.5.0");
    EXPECT_EQ(data.architecture, "WaveNet");
    EXPECT_EQ(data.weights.size(), 3026u);
    EXPECT_EQ(data.expected_sample_rate, -1.0);
    EXPECT_TRUE(data.metadata.is_null());
}

// A number beyond the double range made the JSON library throw out_of_range, which
// escaped the parse-error handling; numbers beyond the float range became infinite weights.
TEST_F(LoaderTest, NumbersOutsideTheFloatRangeAreParseErrors)
{
    const std::string front = R"({"version": "0.5.0", "architecture": "LoaderTestArchitecture", "config": {}, )";
    // 1e400 and -1e400 exceed the double range; 1e39 and -3.5e38 fit a double but exceed float's
    // maximum of about 3.4028e38.
    for (const char* weight : {"1e400", "-1e400", "1e39", "-3.5e38"}) {
        const auto path = write(front + R"("weights": [0.5, )" + weight + "]}");
        const std::string prefix = "Could not parse .nam file [" + path.string() + "]: ";
        try {
            nam::load_model(path);
            ADD_FAILURE() << weight << " accepted";
        } catch (const nam::NamFileValidationError& error) {
            // Only the prefix is compared because the rest of the text varies, and any other
            // exception type counts as a failure.
            EXPECT_EQ(std::string(error.what()).substr(0, prefix.size()), prefix) << error.what();
        } catch (const std::exception& error) {
            ADD_FAILURE() << weight << ": " << error.what();
        }
    }
    // 3.4e38 is just inside the float range, and -1e-50 underflows rather than overflows, so both
    // load.
    EXPECT_NO_THROW(nam::load_model(write(front + R"("weights": [3.4e38, -1e-50]})")));

    // Models handed over as JSON already parsed get the same check on their weights.
    json model = model_json();
    model["weights"] = {0.5, 1e39};
    // The JSON entry point names the weight's index and its value.
    EXPECT_EQ(vantrel::test::errorOf([&] { nam::load_model_from_json(model); }),
              "Invalid model: weight 1 (1e+39) is outside the float range");
}

// The LSTM turns half its sample rate into a prewarm length with a float-to-int cast.
TEST_F(LoaderTest, SampleRatesOutsideTheirRangeAreRefused)
{
    json model = model_json();
    // Rates of 0 or below, above 1e6 Hz, or huge are refused, and the message repeats the rate as
    // JSON.
    for (const json& rate : {json(1e300), json(0), json(-48000), json(2e6)}) {
        model["sample_rate"] = rate;
        EXPECT_EQ(vantrel::test::errorOf([&] { nam::load_model_from_json(model); }),
                  "Invalid model: sample_rate must be above 0 and at most 1000000 Hz, or -1 when unknown; got " +
                      rate.dump());
    }
    // -1 is the sentinel for an unknown rate and 1e6 is the inclusive upper limit; errorOf returns
    // "(no error)" when nothing throws.
    for (const json& rate : {json(-1), json(44100), json(48000.0), json(1e6)}) {
        model["sample_rate"] = rate;
        EXPECT_EQ(vantrel::test::errorOf([&] { nam::load_model_from_json(model); }), "(no error)");
    }
}

// JSON nested thousands of levels deep would exhaust the stack of the functions that copy it.
TEST_F(LoaderTest, DeeplyNestedJsonIsAParseError)
{
    // 200000 opening and closing brackets, far beyond the 256-level limit, must be refused while
    // parsing.
    const int depth = 200000;
    const std::string text = R"({"version": "0.5.0", "architecture": "LoaderTestArchitecture", "config": {}, )"
                             R"("weights": [], "metadata": )" +
                             std::string(depth, '[') + std::string(depth, ']') + "}";
    const auto path = write(text);
    EXPECT_EQ(vantrel::test::errorOf([&] { nam::load_model(path); }),
              "Could not parse .nam file [" + path.string() + "]: JSON nested more than 256 levels deep");
}
}  // namespace
