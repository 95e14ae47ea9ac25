#pragma once
// Strict reader for impulse responses stored as RIFF/WAVE files: mono or
// stereo, 16/24/32-bit integer PCM or 32-bit IEEE float (plain or extensible),
// in a regular file of at most 256 MB.
// Message thread / loader only: reads the whole file and allocates.
#include <filesystem>
#include <vector>

namespace nam {

// Returns the samples planar (all frames of channel 0, then channel 1), PCM
// scaled to -1 .. 1 and float taken unchanged. Any problem throws
// std::runtime_error "Could not load WAV impulse response [path]: reason".
std::vector<float> read_wav_impulse_response(const std::filesystem::path& path, double& sample_rate_out,
                                             int& channels_out);

}  // namespace nam
