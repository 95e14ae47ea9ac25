#pragma once
// Plays a recorded track through the product's own processor, with no window and no audio
// device: the same chain and settings as the program, block by block, as fast as it runs.
#include <functional>

#include "tools/render_options.h"

// Called with the fraction rendered so far, from 0 to 1.
using RenderProgress = std::function<void(double fraction)>;

// Reads options.inputFile, renders it and writes options.outputFile as 32-bit float WAV with
// the input's channel count (at most two) and the processing rate. Throws std::runtime_error
// with a message for the user when a file is missing or cannot be read or loaded.
void renderOffline(const RenderOptions& options, const RenderProgress& progress);
