#pragma once
// How a Linear model convolves: chosen by the file's "implementation" text.
#include <string>

namespace nam::linear {

enum class LinearImplementation : int { Auto = 0, Direct = 1, PartitionedFft = 2 };

// Accepts "auto"; "direct", "legacy", "old"; "fft", "partitioned_fft", "partitioned-fft", in any
// letter case. Throws std::runtime_error naming the text as written otherwise.
LinearImplementation parse_linear_implementation(const std::string& text);

// "auto", "direct" or "fft"; throws std::runtime_error for a value outside the enumeration.
std::string linear_implementation_name(LinearImplementation implementation);

}  // namespace nam::linear
