/*
 * Converts between the text a model file uses for a Linear model's convolution method and the
 * LinearImplementation enumeration. Parsing accepts several spellings per value, and naming
 * returns one spelling per value.
 */
#include "nam/linear/linear_implementation.h"

#include <stdexcept>

namespace nam::linear {

LinearImplementation parse_linear_implementation(const std::string& text)
{
    std::string lower = text;
    // Only ASCII capitals are folded, so any other non-matching character falls through to the
    // throw, which quotes the text as given rather than the lowered copy.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (lower == "auto")
        return LinearImplementation::Auto;
    if (lower == "direct" || lower == "legacy" || lower == "old")
        return LinearImplementation::Direct;
    if (lower == "fft" || lower == "partitioned_fft" || lower == "partitioned-fft")
        return LinearImplementation::PartitionedFft;
    throw std::runtime_error("Unsupported Linear implementation: " + text);
}

std::string linear_implementation_name(LinearImplementation implementation)
{
    switch (implementation) {
    case LinearImplementation::Auto:
        return "auto";
    case LinearImplementation::Direct:
        return "direct";
    case LinearImplementation::PartitionedFft:
        return "fft";
    }
    throw std::runtime_error("Unsupported Linear implementation enum");
}

}  // namespace nam::linear
