#pragma once
// Strict reader for impulse responses stored as RIFF/WAVE files: mono or
// stereo, 16/24/32-bit integer PCM or 32-bit IEEE float (plain or extensible),
// recorded at 8 to 768 kHz, in a regular file of at most 256 MB.
// Message thread / loader only: reads the file and allocates.
#include <cstddef>
#include <filesystem>
#include <limits>
#include <vector>

namespace nam {

// Returns the first max_frames frames (all when there are fewer) planar: all
// frames of channel 0, then channel 1; PCM scaled to -1 .. 1 and float taken
// unchanged. Frames past max_frames are neither read nor checked. Any problem
// throws std::runtime_error "Could not load WAV impulse response [path]: reason".
std::vector<float> read_wav_impulse_response(const std::filesystem::path& path, double& sample_rate_out,
                                             int& channels_out,
                                             std::size_t max_frames = std::numeric_limits<std::size_t>::max());

}  // namespace nam
