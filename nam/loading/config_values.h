#pragma once
// The limits a model file's sizes must keep to, and the checked readers of the integer settings in
// a model's "config". A file from anywhere gets a clear error naming the setting, never a cast
// that is undefined (1e10 into an int), wraps (4294967297 becoming 1) or truncates (2.5 becoming 2),
// and never an allocation larger than its weights can justify.
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace nam {

// Channel counts, widths, group counts and hidden sizes of every architecture. Real models use
// at most a few dozen; a limit keeps the per-block buffers (rows x block frames) bounded.
inline constexpr int kMaxChannels = 1024;
// Layers of an LSTM.
inline constexpr int kMaxLayers = 1024;
// The longest history a convolutional model (WaveNet, ConvNet) may keep, in samples: about 22 s at
// 48 kHz, several hundred times what trained models use. Its prewarm runs this many samples.
inline constexpr int64_t kMaxReceptiveField = int64_t {1} << 20;
// The highest sample rate a model may state (besides -1, unknown).
inline constexpr double kMaxSampleRate = 1e6;
// Models nested in models (condition models, sequences, containers), the outermost counting as one.
inline constexpr int kMaxModelNesting = 16;

// The whole-number value of a JSON number: an integer, or a float with an integral value, within
// the int64 range. Empty for anything else.
std::optional<int64_t> whole_number(const nlohmann::json& value);

// An integer setting within [min, max]. Values that are neither numbers nor booleans raise the
// JSON library's type_error as before; numbers that are not whole or lie outside the range throw
// std::runtime_error: "<what> must be a whole number from <min> to <max>, not <value>".
int config_int(const nlohmann::json& value, const std::string& what, int min = INT_MIN, int max = INT_MAX);
// object[key] read as above, or fallback when the key is absent (like the library's value()).
int config_int(const nlohmann::json& object, const char* key, int fallback, const std::string& what, int min = INT_MIN,
               int max = INT_MAX);
// Every entry of a JSON array read as above.
std::vector<int> config_ints(const nlohmann::json& array, const std::string& what, int min = INT_MIN,
                             int max = INT_MAX);

}  // namespace nam
