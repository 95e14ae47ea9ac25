#pragma once
// The architectures the engine knows without anyone registering them.
#include "nam/model/model_config.h"

#include <string>
#include <unordered_map>

namespace nam {

using ConfigParserMap = std::unordered_map<std::string, ConfigParser>;

// Called exactly once, when the config-parser registry is first used.
void register_builtin_architectures(ConfigParserMap& parsers);

}  // namespace nam
