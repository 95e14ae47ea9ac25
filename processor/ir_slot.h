#pragma once
// The cabinet impulse-response slot: reads an audio file the framework's basic readers
// accept, mixes it to one channel and builds an IRConvolver for the playback settings.
// Threads as for AssetSlot: files are read on the background loader only.
#include <string>
#include <vector>

#include "processor/asset_slot.h"
#include "processor/ir_convolver.h"

// An impulse response as read from a file, mixed to one channel.
struct MonoImpulseResponse {
    std::vector<float> samples;
    double sampleRate = 0.0;
};

// Throws std::runtime_error when the file is missing, unreadable or empty.
MonoImpulseResponse readImpulseResponse(const std::string& path);

class IRSlot : public AssetSlot<IRConvolver> {
public:
    IRSlot();
};
