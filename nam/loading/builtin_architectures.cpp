// Adding an architecture: include its header here and add one line below, in
// this order: Linear, LSTM, ConvNet, SlimmableContainer, Sequential, WaveNet.
// For example:
//     #include "nam/lstm/lstm.h"
//     parsers.emplace("LSTM", &nam::lstm::parse_config);
// where parse_config has the ConfigParser signature of nam/model/model_config.h.
// The engine is a static library, so a self-registering object inside an
// architecture's own file would be dropped by the linker; this list is not.
#include "nam/container/container_config.h"
#include "nam/convnet/convnet_config.h"
#include "nam/linear/linear_config.h"
#include "nam/loading/builtin_architectures.h"
#include "nam/lstm/lstm_config.h"
#include "nam/sequential/sequential_config.h"
#include "nam/wavenet/parser.h"

namespace nam {

void register_builtin_architectures(ConfigParserMap& parsers)
{
    parsers.emplace("Linear", &nam::linear::parse_config);
    parsers.emplace("LSTM", &nam::lstm::parse_config);
    parsers.emplace("ConvNet", &nam::convnet::parse_config);
    parsers.emplace("SlimmableContainer", &nam::container::parse_config);
    parsers.emplace("Sequential", &nam::sequential::parse_config);
    parsers.emplace("WaveNet", &nam::wavenet::parse_config);
}

}  // namespace nam
