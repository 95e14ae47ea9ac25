/*
 * Writes a mono float WAV by building the whole file in memory: a 44-byte header made of RIFF, fmt
 * and data chunks, then each sample as four little-endian bytes. The file is then written in one
 * call.
 */
#include "tools/factory/wav_writer.h"

#include <bit>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace VantrelFactory {

namespace {

void putLittleEndian(std::vector<char>& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void putTag(std::vector<char>& bytes, const char* tag)
{
    bytes.insert(bytes.end(), tag, tag + 4);
}

}  // namespace

void writeMonoFloatWav(const std::filesystem::path& path, std::span<const float> samples, double sampleRate)
{
    constexpr std::uint32_t formatIeeeFloat = 3, channels = 1, bytesPerSample = 4;
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * bytesPerSample);

    std::vector<char> bytes;
    bytes.reserve(44 + dataSize);
    putTag(bytes, "RIFF");
    // 36 + dataSize counts every byte after this field: WAVE, the 24-byte fmt chunk, the 8-byte
    // data header and the samples.
    putLittleEndian(bytes, 36 + dataSize, 4);
    putTag(bytes, "WAVE");
    putTag(bytes, "fmt ");
    putLittleEndian(bytes, 16, 4);
    putLittleEndian(bytes, formatIeeeFloat, 2);
    putLittleEndian(bytes, channels, 2);
    putLittleEndian(bytes, rate, 4);
    // Byte rate: 48000 × 1 × 4 = 192 000.
    putLittleEndian(bytes, rate * channels * bytesPerSample, 4);
    putLittleEndian(bytes, channels * bytesPerSample, 2);
    putLittleEndian(bytes, 8 * bytesPerSample, 2);
    putTag(bytes, "data");
    putLittleEndian(bytes, dataSize, 4);
    for (float sample : samples)
        putLittleEndian(bytes, std::bit_cast<std::uint32_t>(sample), 4);

    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the stream, so a failed flush is caught by the check below.
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

}  // namespace VantrelFactory
