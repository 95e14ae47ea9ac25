/*
 * Reads integer settings from JSON with range checks. whole_number reduces a JSON number to int64
 * when it is integral and representable. The config_int overloads check that value against [min,
 * max], and config_ints applies the same check to each array entry. Values of the wrong JSON type
 * go to the library's own conversion, so its type_error passes through unchanged.
 */
#include "nam/loading/config_values.h"

#include <cmath>
#include <stdexcept>

namespace nam {

std::optional<int64_t> whole_number(const nlohmann::json& value)
{
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<int64_t>();
    // Unsigned values above INT64_MAX would wrap if cast, so they are reported as not
    // representable.
    if (value.is_number_unsigned()) {
        const auto unsigned_value = value.get<uint64_t>();
        if (unsigned_value > static_cast<uint64_t>(INT64_MAX))
            return std::nullopt;
        return static_cast<int64_t>(unsigned_value);
    }
    if (value.is_number_float()) {
        // Example: 3.0 gives 3, 2.5 gives nothing, and 1e19 gives nothing because it is not below
        // 2^63.
        const double number = value.get<double>();
        // 2^63 is exactly representable, so the comparison is exact.
        if (!std::isfinite(number) || number != std::trunc(number) || number < -9223372036854775808.0 ||
            number >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<int64_t>(number);
    }
    return std::nullopt;
}

int config_int(const nlohmann::json& value, const std::string& what, int min, int max)
{
    if (!value.is_number()) {
        // Booleans convert as the JSON library converts them; anything else raises its type_error.
        const int converted = value.get<int>();
        // A converted boolean still has to lie in [min, max]: with min 2, true converts to 1 and
        // is refused.
        if (converted < min || converted > max)
            throw std::runtime_error(what + " must be a whole number from " + std::to_string(min) + " to " +
                                     std::to_string(max) + ", not " + value.dump());
        return converted;
    }
    const std::optional<int64_t> number = whole_number(value);
    // The range is checked on the int64 value before narrowing, so 4294967297 is reported rather
    // than turned into 1.
    if (!number || *number < min || *number > max)
        throw std::runtime_error(what + " must be a whole number from " + std::to_string(min) + " to " +
                                 std::to_string(max) + ", not " + value.dump());
    return static_cast<int>(*number);
}

int config_int(const nlohmann::json& object, const char* key, int fallback, const std::string& what, int min, int max)
{
    if (!object.is_object())
        return object.value(key, fallback);  // raises the library's type_error
    // Only a value that is present is range-checked; the fallback is returned as given, even if it
    // lies outside [min, max].
    const auto found = object.find(key);
    if (found == object.end())
        return fallback;
    return config_int(*found, what, min, max);
}

std::vector<int> config_ints(const nlohmann::json& array, const std::string& what, int min, int max)
{
    if (!array.is_array())
        return array.get<std::vector<int>>();  // raises the library's type_error
    std::vector<int> values;
    values.reserve(array.size());
    for (const nlohmann::json& entry : array)
        values.push_back(config_int(entry, what, min, max));
    return values;
}

}  // namespace nam
