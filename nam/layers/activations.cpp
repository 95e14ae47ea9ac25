/*
 * Implements the named activation functions and a process-wide registry that maps names to shared
 * instances, built on first use. A JSON activation config becomes an ActivationConfig through
 * from_json, and get_activation then returns an instance: plain types come from the registry,
 * while parameterised ones are made fresh. enable_lut, disable_lut, enable_fast_tanh and
 * disable_fast_tanh swap registry entries, saving the replaced entry so it can be restored; a
 * caller already holding a pointer keeps the old instance. Each apply works in place on a
 * contiguous float run, and the Eigen overloads split strided blocks into columns.
 */
#include "nam/layers/activations.h"

#include "nam/kernels/vector_math.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace nam::activations {

// enable_fast_tanh and disable_fast_tanh set and clear this flag alongside their registry swap.
bool using_fast_tanh = false;

namespace {

// These library-exact functions only fill lookup tables in enable_lut; the registered activations
// use vector_math instead.
float exact_tanh(float x)
{
    return std::tanh(x);
}

float exact_sigmoid(float x)
{
    return 1.0f / (1.0f + std::exp(-x));
}

float exact_silu(float x)
{
    return x / (1.0f + std::exp(-x));
}

// Holds the live name-to-activation map, plus one saved slot for each of the three swappable names
// that keeps what a swap replaced.
struct Registry {
    std::unordered_map<std::string, Activation::Ptr> entries;
    // The entries that a lookup table or the fast-tanh switch replaced.
    Activation::Ptr saved_tanh;
    Activation::Ptr saved_sigmoid;
    Activation::Ptr saved_silu;

    // Returns null for any name other than the three swappable ones; enable_lut checks the name
    // itself first, so it never dereferences null.
    Activation::Ptr* saved_slot_for(const std::string& name)
    {
        if (name == "Tanh")
            return &saved_tanh;
        if (name == "Sigmoid")
            return &saved_sigmoid;
        if (name == "SiLU")
            return &saved_silu;
        return nullptr;
    }
};

// Built on first use rather than as a namespace-scope static, so models
// constructed during another file's static initialisation still find it.
Registry& registry()
{
    // The registry's entries point at these function-local statics, which live for the rest of the
    // process.
    static ActivationTanh tanh_singleton;
    static ActivationHardTanh hard_tanh_singleton;
    static ActivationFastTanh fast_tanh_singleton;
    static ActivationReLU relu_singleton;
    static ActivationLeakyReLU leaky_relu_singleton(0.01f);
    static ActivationSigmoid sigmoid_singleton;
    static ActivationSwish swish_singleton;
    static ActivationHardSwish hard_swish_singleton;
    static ActivationLeakyHardTanh leaky_hard_tanh_singleton(-1.0f, 1.0f, 0.01f, 0.01f);
    // With a single slope, every channel gets 0.01, so this entry acts like LeakyReLU.
    static ActivationPReLU prelu_singleton(std::vector<float> {0.01f});
    static ActivationSoftsign softsign_singleton;

    // The three saved slots start null, which disable_lut and disable_fast_tanh read as nothing to
    // restore.
    static Registry instance {{
                                  {"Tanh", make_singleton_ptr(tanh_singleton)},
                                  {"Hardtanh", make_singleton_ptr(hard_tanh_singleton)},
                                  {"Fasttanh", make_singleton_ptr(fast_tanh_singleton)},
                                  {"ReLU", make_singleton_ptr(relu_singleton)},
                                  {"LeakyReLU", make_singleton_ptr(leaky_relu_singleton)},
                                  {"Sigmoid", make_singleton_ptr(sigmoid_singleton)},
                                  {"SiLU", make_singleton_ptr(swish_singleton)},
                                  {"Hardswish", make_singleton_ptr(hard_swish_singleton)},
                                  {"LeakyHardtanh", make_singleton_ptr(leaky_hard_tanh_singleton)},
                                  {"PReLU", make_singleton_ptr(prelu_singleton)},
                                  {"Softsign", make_singleton_ptr(softsign_singleton)},
                              },
                              nullptr,
                              nullptr,
                              nullptr};
    return instance;
}

// Both spellings of the leaky hard tanh map to one type; any other unknown name throws in
// type_from_name rather than falling back to a default.
const std::unordered_map<std::string, ActivationType>& types_by_name()
{
    static const std::unordered_map<std::string, ActivationType> table {
        {"Tanh", ActivationType::Tanh},
        {"Hardtanh", ActivationType::Hardtanh},
        {"Fasttanh", ActivationType::Fasttanh},
        {"ReLU", ActivationType::ReLU},
        {"LeakyReLU", ActivationType::LeakyReLU},
        {"PReLU", ActivationType::PReLU},
        {"Sigmoid", ActivationType::Sigmoid},
        {"SiLU", ActivationType::SiLU},
        {"Hardswish", ActivationType::Hardswish},
        {"LeakyHardtanh", ActivationType::LeakyHardtanh},
        {"LeakyHardTanh", ActivationType::LeakyHardtanh},
        {"Softsign", ActivationType::Softsign},
    };
    return table;
}

ActivationType type_from_name(const std::string& name)
{
    const auto& table = types_by_name();
    const auto found = table.find(name);
    if (found == table.end())
        throw std::runtime_error("Unknown activation type: " + name);
    return found->second;
}

}  // namespace

// A whole matrix, or a block of whole columns, is one contiguous run in column-major storage, so
// the flat overload covers it.
void Activation::apply(Eigen::MatrixXf& matrix)
{
    apply(matrix.data(), static_cast<long>(matrix.size()));
}

void Activation::apply(Eigen::Block<Eigen::MatrixXf, -1, -1, true> columns)
{
    apply(columns.data(), static_cast<long>(columns.size()));
}

void Activation::apply(Eigen::Block<Eigen::MatrixXf> block)
{
    // A block of some rows is not one contiguous run: treating it as one would
    // touch rows outside the block and miss the block's own later columns.
    if (block.outerStride() == block.rows() || block.cols() <= 1) {
        apply(block.data(), static_cast<long>(block.size()));
        return;
    }
    for (Eigen::Index column = 0; column < block.cols(); ++column)
        apply(block.col(column).data(), static_cast<long>(block.rows()));
}

// Uses vector_math::tanh rather than std::tanh so the loop can become SIMD code; exact_tanh is
// kept for lookup tables.
void ActivationTanh::apply(float* data, long size)
{
    for (long i = 0; i < size; ++i)
        data[i] = vector_math::tanh(data[i]);
}

// NaN fails both comparisons and passes through unchanged.
void ActivationHardTanh::apply(float* data, long size)
{
    for (long i = 0; i < size; ++i) {
        const float x = data[i];
        data[i] = x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
    }
}

// A rational approximation num / den that is odd in x: num carries a factor of x, and den depends
// only on |x|. At x = 0, num is 0 and den is 2.44506645, which gives 0.
void ActivationFastTanh::apply(float* data, long size)
{
    for (long i = 0; i < size; ++i) {
        const float x = data[i];
        const float a = std::fabs(x);
        const float s = x * x;
        const float p = std::fma(a, 2.45550752f, 2.45550752f);
        const float q = std::fma(a, 0.821226656f, 0.893229842f);
        const float num = x * std::fma(q, s, p);
        const float u = std::fabs(std::fma(x * 0.814642727f, a, x));
        const float den = std::fma(s + 2.44506645f, u, 2.44506645f);
        data[i] = num / den;
    }
}

// NaN compares false and becomes 0.
void ActivationReLU::apply(float* data, long size)
{
    for (long i = 0; i < size; ++i)
        data[i] = data[i] > 0.0f ? data[i] : 0.0f;
}

void ActivationLeakyReLU::apply(float* data, long size)
{
    // A local copy: the member could alias data, which would keep the loop scalar.
    const float slope = negative_slope;
    for (long i = 0; i < size; ++i)
        data[i] = data[i] > 0.0f ? data[i] : data[i] * slope;
}

// An empty list is rejected because apply steps through the data in runs of the slope count, and a
// count of zero would never advance.
ActivationPReLU::ActivationPReLU(std::vector<float> negative_slopes_)
    : negative_slopes(std::move(negative_slopes_))
{
    if (negative_slopes.empty())
        throw std::invalid_argument("PReLU needs at least one negative slope");
}

void ActivationPReLU::apply(Eigen::MatrixXf& matrix)
{
    // Each frame starts again at slope 0, so row r gets slope r; with fewer
    // slopes than channels they repeat instead of reading past the list.
    for (Eigen::Index column = 0; column < matrix.cols(); ++column)
        apply(matrix.col(column).data(), static_cast<long>(matrix.rows()));
}

// Goes column by column like the matrix form, so each frame restarts at slope 0 even when the
// columns are contiguous.
void ActivationPReLU::apply(Eigen::Block<Eigen::MatrixXf, -1, -1, true> columns)
{
    for (Eigen::Index column = 0; column < columns.cols(); ++column)
        apply(columns.col(column).data(), static_cast<long>(columns.rows()));
}

void ActivationPReLU::apply(Eigen::Block<Eigen::MatrixXf> block)
{
    for (Eigen::Index column = 0; column < block.cols(); ++column)
        apply(block.col(column).data(), static_cast<long>(block.rows()));
}

// Example: 2 slopes over 5 values give runs of 2, 2 and 1, so values 0, 2 and 4 use slope 0, and
// values 1 and 3 use slope 1.
void ActivationPReLU::apply(float* data, long size)
{
    const long count = static_cast<long>(negative_slopes.size());
    for (long start = 0; start < size; start += count) {
        const long run = std::min(count, size - start);
        float* values = data + start;
        for (long i = 0; i < run; ++i)
            values[i] = values[i] > 0.0f ? values[i] : values[i] * negative_slopes[i];
    }
}

// vector_math::exp clamps its input, so exp(-x) stays finite for any finite x and the quotient
// stays within 0 to 1.
void ActivationSigmoid::apply(float* data, long size)
{
    for (long i = 0; i < size; ++i)
        data[i] = 1.0f / (vector_math::exp(-data[i]) + 1.0f);
}

// x times the same sigmoid expression as above; it is registered under the name SiLU.
void ActivationSwish::apply(float* data, long size)
{
    for (long i = 0; i < size; ++i)
        data[i] = data[i] * (1.0f / (vector_math::exp(-data[i]) + 1.0f));
}

// 0.166666672f is the float nearest 1/6, so this is x · clamp(x + 3, 0, 6) / 6: 0 for x <= -3, and
// about x for x >= 3.
void ActivationHardSwish::apply(float* data, long size)
{
    for (long i = 0; i < size; ++i) {
        const float x = data[i];
        float clamped = x + 3.0f;
        clamped = clamped < 0.0f ? 0.0f : clamped;
        clamped = clamped > 6.0f ? 6.0f : clamped;
        data[i] = x * clamped * 0.166666672f;
    }
}

ActivationLeakyHardTanh::ActivationLeakyHardTanh(float min_val_, float max_val_, float min_slope_, float max_slope_)
    : min_val(min_val_),
      max_val(max_val_),
      min_slope(min_slope_),
      max_slope(max_slope_)
{ }

// Inside [min_val, max_val], x passes through; outside, a line of the given slope continues from
// the bound. Example with the defaults (-1, 1, 0.01, 0.01): x = 3 gives (3 - 1) · 0.01 + 1 = 1.02.
void ActivationLeakyHardTanh::apply(float* data, long size)
{
    for (long i = 0; i < size; ++i) {
        const float x = data[i];
        const float below = (x - min_val) * min_slope + min_val;
        const float above = (x - max_val) * max_slope + max_val;
        data[i] = x < min_val ? below : (x > max_val ? above : x);
    }
}

// Bounded in (-1, 1) with no exp; at x = 1 it gives 0.5.
void ActivationSoftsign::apply(float* data, long size)
{
    for (long i = 0; i < size; ++i)
        data[i] = data[i] / (std::fabs(data[i]) + 1.0f);
}

FastLUTActivation::FastLUTActivation(float min_x_, float max_x_, std::size_t size_, float (*function)(float))
    : min_x(min_x_),
      max_x(max_x_),
      table_size(size_)
{
    // Two entries are the fewest that keep size_ - 1, the step's divisor, above zero.
    if (size_ < 2)
        throw std::invalid_argument("A lookup table needs at least 2 entries");
    // An empty or reversed range would make the step zero or negative and the index of every
    // lookup a cast of NaN or of a negative number.
    if (!(std::isfinite(min_x) && std::isfinite(max_x) && min_x < max_x))
        throw std::invalid_argument("A lookup table needs a finite range with min_x below max_x");
    // Samples the function at size_ evenly spaced points from min_x to max_x inclusive. Example:
    // range -4 to 4 with 9 entries gives step 1, so table[i] = f(-4 + i).
    step = (max_x - min_x) / static_cast<float>(size_ - 1);
    inv_step = 1.0f / step;
    table.resize(size_);
    for (std::size_t i = 0; i < size_; ++i)
        table[i] = function(std::fma(static_cast<float>(i), step, min_x));
}

// Clamps into the table's range, so inputs outside it return the end values, and interpolates
// linearly between neighbouring entries.
float FastLUTActivation::lookup(float x) const
{
    // Without this check, NaN would fail every comparison below and come back as the table's last
    // entry.
    if (std::isnan(x))
        return x;
    const float clamped = x < min_x ? min_x : (x > max_x ? max_x : x);
    // Within [0, table_size - 1] up to rounding; the comparison keeps the cast defined.
    const float d = inv_step * (clamped - min_x);
    if (!(d < static_cast<float>(table_size - 1)))
        return table.back();
    // Example with step 1 from -4: x = 0.25 gives d = 4.25 and i = 4, so the result is table[4] +
    // 0.25 · (table[5] − table[4]).
    const auto i = static_cast<uint64_t>(d > 0.0f ? d : 0.0f);
    if (i < table_size - 1)
        return std::fma(table[i + 1] - table[i], d - static_cast<float>(i), table[i]);
    return table.back();
}

void FastLUTActivation::apply(float* data, long size)
{
    for (long i = 0; i < size; ++i)
        data[i] = lookup(data[i]);
}

ActivationConfig ActivationConfig::simple(ActivationType type)
{
    // Only the type is set; the optional parameters stay empty, so get_activation falls back to
    // its defaults.
    ActivationConfig config;
    config.type = type;
    return config;
}

ActivationConfig ActivationConfig::from_json(const nlohmann::json& value)
{
    // A bare string names the type with default parameters; an object must have a "type" key, and
    // at() throws when it is missing.
    if (value.is_string())
        return simple(type_from_name(value.get<std::string>()));
    if (!value.is_object())
        throw std::runtime_error("Invalid activation config: expected string or object");

    ActivationConfig config = simple(type_from_name(value.at("type").get<std::string>()));
    switch (config.type) {
    case ActivationType::LeakyReLU:
        // Missing keys take the defaults written here, so after parsing an object of these types
        // its fields are set.
        config.negative_slope = value.value("negative_slope", 0.01f);
        break;
    case ActivationType::LeakyHardtanh:
        config.min_val = value.value("min_val", -1.0f);
        config.max_val = value.value("max_val", 1.0f);
        config.min_slope = value.value("min_slope", 0.01f);
        config.max_slope = value.value("max_slope", 0.01f);
        break;
    case ActivationType::PReLU:
        // When both keys are given, the single slope wins over the list; with neither, both stay
        // empty and get_activation uses 0.01.
        if (value.contains("negative_slope"))
            config.negative_slope = value.at("negative_slope").get<float>();
        else if (value.contains("negative_slopes"))
            config.negative_slopes = value.at("negative_slopes").get<std::vector<float>>();
        break;
    default:
        break;
    }
    return config;
}

void check_channel_count(const ActivationConfig& config, int rows, const std::string& where)
{
    // Only a PReLU list of two or more slopes must match the channel count; a single slope, or
    // none, applies to any number of rows.
    if (config.type != ActivationType::PReLU || !config.negative_slopes || config.negative_slopes->size() <= 1)
        return;
    const std::size_t slopes = config.negative_slopes->size();
    if (slopes != static_cast<std::size_t>(rows))
        throw std::runtime_error(where + ": PReLU has " + std::to_string(slopes) + " negative slopes for " +
                                 std::to_string(rows) + " channels");
}

Activation::Ptr get_activation(const std::string& name)
{
    // Returns the registry's current entry, so a lookup after enable_lut or enable_fast_tanh gets
    // the replacement; an unknown name gives null rather than throwing.
    auto& entries = registry().entries;
    const auto found = entries.find(name);
    return found == entries.end() ? nullptr : found->second;
}

Activation::Ptr get_activation(const ActivationConfig& config)
{
    switch (config.type) {
    case ActivationType::Tanh:
        return get_activation("Tanh");
    case ActivationType::Hardtanh:
        return get_activation("Hardtanh");
    case ActivationType::Fasttanh:
        return get_activation("Fasttanh");
    case ActivationType::ReLU:
        return get_activation("ReLU");
    case ActivationType::Sigmoid:
        return get_activation("Sigmoid");
    case ActivationType::SiLU:
        return get_activation("SiLU");
    case ActivationType::Hardswish:
        return get_activation("Hardswish");
    case ActivationType::Softsign:
        return get_activation("Softsign");
    case ActivationType::LeakyReLU:
        // A configured slope makes a new instance; otherwise the shared 0.01 entry is returned.
        if (config.negative_slope)
            return std::make_shared<ActivationLeakyReLU>(*config.negative_slope);
        return get_activation("LeakyReLU");
    case ActivationType::PReLU:
        // Every PReLU branch makes a new instance: the list first, then a single slope, then 0.01.
        if (config.negative_slopes)
            return std::make_shared<ActivationPReLU>(*config.negative_slopes);
        if (config.negative_slope)
            return std::make_shared<ActivationPReLU>(std::vector<float> {*config.negative_slope});
        return std::make_shared<ActivationPReLU>(std::vector<float> {0.01f});
    case ActivationType::LeakyHardtanh:
        // Built fresh from the config, with any missing bound or slope defaulting to the same
        // values as the registry's instance.
        return std::make_shared<ActivationLeakyHardTanh>(config.min_val.value_or(-1.0f), config.max_val.value_or(1.0f),
                                                         config.min_slope.value_or(0.01f),
                                                         config.max_slope.value_or(0.01f));
    }
    // Reached only for a type value outside the enumerators handled above.
    return nullptr;
}

void enable_lut(const std::string& name, float min_x, float max_x, std::size_t size)
{
    float (*function)(float) = nullptr;
    if (name == "Tanh")
        function = exact_tanh;
    else if (name == "Sigmoid")
        function = exact_sigmoid;
    else if (name == "SiLU")
        function = exact_silu;
    else
        throw std::runtime_error("Tried to enable LUT for a function other than Tanh, Sigmoid, or SiLU");

    // The table is built before the registry is touched, so an invalid range or size throws with
    // the registry unchanged.
    auto table = std::make_shared<FastLUTActivation>(min_x, max_x, size, function);
    // The saved slot takes whatever is registered now: enabling twice saves the first table, and
    // disable_lut then restores that table, not the original.
    Registry& reg = registry();
    *reg.saved_slot_for(name) = reg.entries[name];
    reg.entries[name] = std::move(table);
}

void disable_lut(const std::string& name)
{
    Registry& reg = registry();
    // Tanh's saved slot is the same one enable_fast_tanh writes, so whichever swap ran last
    // decides what is restored. The slot is left filled, so restoring again puts back the same
    // entry.
    Activation::Ptr* saved = reg.saved_slot_for(name);
    if (saved == nullptr)
        throw std::runtime_error("Tried to disable LUT for a function other than Tanh, Sigmoid, or SiLU");
    // Nothing to restore when no table was ever enabled for this name.
    if (*saved)
        reg.entries[name] = *saved;
}

void enable_fast_tanh()
{
    using_fast_tanh = true;
    Registry& reg = registry();
    // Comparing the pointers stops a second call from saving the fast version over the entry it
    // replaced.
    if (reg.entries["Tanh"] != reg.entries["Fasttanh"]) {
        reg.saved_tanh = reg.entries["Tanh"];
        reg.entries["Tanh"] = reg.entries["Fasttanh"];
    }
}

void disable_fast_tanh()
{
    using_fast_tanh = false;
    Registry& reg = registry();
    // Restores only when Tanh still points at the fast version and something was saved; if
    // enable_lut replaced Tanh since then, the table stays in place.
    if (reg.entries["Tanh"] == reg.entries["Fasttanh"] && reg.saved_tanh)
        reg.entries["Tanh"] = reg.saved_tanh;
}

}  // namespace nam::activations
