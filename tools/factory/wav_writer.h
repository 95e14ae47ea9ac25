#pragma once
// Writes mono 32-bit float WAV files, the format the factory tools hand to the trainer and ship
// as cabinets. Any thread; writes a file.
#include <filesystem>
#include <span>

namespace VantrelFactory {

// Throws std::runtime_error when the file cannot be written.
void writeMonoFloatWav(const std::filesystem::path& path, std::span<const float> samples, double sampleRate);

}  // namespace VantrelFactory
