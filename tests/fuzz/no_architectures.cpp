// The fuzzers decode files but build no model, so their registry starts empty.
#include "nam/loading/builtin_architectures.h"

namespace nam {

void register_builtin_architectures(ConfigParserMap&) { }

}  // namespace nam
