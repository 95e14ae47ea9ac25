#pragma once
// Recognises WaveNet configurations of the fixed A2 layout, which have a
// faster dedicated implementation.
#include <nlohmann/json.hpp>

namespace nam::wavenet {

// True when the "config" object describes the A2 layout. A key of the wrong
// JSON type where a default is read raises the JSON library's type error.
bool is_a2_shape(const nlohmann::json& config);

// The residual width of an A2 configuration (3 or 8); only valid when is_a2_shape holds.
int a2_channel_count(const nlohmann::json& config);

}  // namespace nam::wavenet
