#include "processor/model_gains.h"

ModelGains modelGains(const nam::DSP& model, const ModelOptions& options) noexcept
{
    ModelGains gains;
    if (options.normaliseLoudness && model.HasLoudness())
        gains.outputDb = referenceLoudnessDb - model.GetLoudness();
    // Both levels are the dBu that make 0 dBFS. On a hotter interface (a higher level) the same
    // dBFS carries more volts than it did at the capture, and the model reads dBFS as the
    // capture's volts: it must be driven harder, by interface level − capture level.
    if (options.calibrateInput && options.interfaceLevelDbu && model.HasInputLevel())
        gains.inputDb = *options.interfaceLevelDbu - model.GetInputLevel();
    return gains;
}
