#pragma once
// The gains that play a model as it was captured, from its metadata and the player's options:
// the input driven as at the capture interface, the output at a common loudness. A model that
// does not declare what an option needs, or an option that is off, gives 0 dB.
// Pure functions; any thread, no allocation.
#include "nam/model/dsp.h"
#include "processor/model_options.h"

// The loudness, in the dB models declare theirs in, that normalised models play at.
inline constexpr double referenceLoudnessDb = -18.0;

struct ModelGains {
    double inputDb = 0.0;  // before the model
    double outputDb = 0.0;  // after it
};

ModelGains modelGains(const nam::DSP& model, const ModelOptions& options) noexcept;
