#pragma once
// The amp-model slot: loads a .nam file (or a .wav taken as a linear model) with the
// engine, checks that the processor can feed it, puts it between sample-rate converters when
// the settings ask to match its rate, and resets it for the playback settings (with the
// engine's prewarm) before it is swapped in. Threads as for AssetSlot: files are
// parsed and models built and reset on the background loader only.
#include "nam/model/dsp.h"
#include "processor/asset_slot.h"

class ModelSlot : public AssetSlot<nam::DSP> {
public:
    ModelSlot();
};
