/*
 * Builds a RIFF/WAVE file as a byte vector. put16 and put32 append little-endian fields, Format
 * renders a fmt chunk body from its fields, and Chunk pairs an id with a body and an optional
 * declared size. wavFile lays the chunks out after the RIFF header and patches the total size in.
 * samples16 and floats make data bodies, and writeBytes stores the result, so each derived field
 * can be left consistent or overridden.
 */
#pragma once
// WAV files byte by byte, for tests of readers: every header field can be set, cut or made
// inconsistent. Header-only.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::test::wav_bytes {

using Bytes = std::vector<uint8_t>;

// Appends the low 16 bits, low byte first, and drops the rest: 0x12345 gives 45 23.
inline void put16(Bytes& bytes, uint32_t value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// Low half first, so 48000 (0x0000BB80) becomes 80 BB 00 00.
inline void put32(Bytes& bytes, uint32_t value)
{
    put16(bytes, value & 0xFFFF);
    put16(bytes, value >> 16);
}

// The fields of a format chunk; zero block alignment and byte rate mean "consistent".
struct Format {
    uint32_t tag = 1;
    uint32_t channels = 1;
    uint32_t sampleRate = 48000;
    uint32_t bitsPerSample = 16;
    uint32_t blockAlign = 0;
    uint32_t byteRate = 0;
    bool extensible = false;
    uint32_t extensionSize = 22;
    uint32_t validBits = 0;  // 0: same as bitsPerSample
    uint32_t subFormat = 1;
    Bytes guidTail {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    std::optional<std::size_t> bodyLength;  // cut or pad the body

    Bytes body() const
    {
        // With zero blockAlign, a frame is channels times whole bytes per sample: 2 channels of 24
        // bits give 6, and the byte rate below becomes 6 × 48000 = 288000.
        const uint32_t align = blockAlign ? blockAlign : channels * (bitsPerSample / 8);
        Bytes bytes;
        // The extensible form always writes 0xFFFE and ignores tag, leaving the sample kind to
        // subFormat.
        put16(bytes, extensible ? 0xFFFE : tag);
        put16(bytes, channels);
        put32(bytes, sampleRate);
        put32(bytes, byteRate ? byteRate : align * sampleRate);
        put16(bytes, align);
        put16(bytes, bitsPerSample);
        if (extensible) {
            put16(bytes, extensionSize);
            put16(bytes, validBits ? validBits : bitsPerSample);
            put32(bytes, 0x3);
            put32(bytes, subFormat);
            bytes.insert(bytes.end(), guidTail.begin(), guidTail.end());
        }
        // The cut or padding comes after every field is written, so it can land inside any field:
        // a plain body is 16 bytes, and 14 drops bitsPerSample.
        if (bodyLength)
            bytes.resize(*bodyLength, 0);
        return bytes;
    }
};

struct Chunk {
    std::string id;
    Bytes body;
    std::optional<uint32_t> declaredSize;
};

// RIFF/WAVE bytes from chunks; riffSize overrides the computed size.
inline Bytes wavFile(const std::vector<Chunk>& chunks, std::optional<uint32_t> riffSize = std::nullopt)
{
    Bytes bytes {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const auto& chunk : chunks) {
        bytes.insert(bytes.end(), chunk.id.begin(), chunk.id.end());
        // A declaredSize lets the size field disagree with the body that is actually written.
        put32(bytes, chunk.declaredSize.value_or(static_cast<uint32_t>(chunk.body.size())));
        bytes.insert(bytes.end(), chunk.body.begin(), chunk.body.end());
        // Odd bodies get one pad byte to keep chunks at even offsets, and the size field does not
        // count that byte.
        if (chunk.body.size() % 2 == 1)
            bytes.push_back(0);
    }
    // Eight bytes are left out for "RIFF" and the size field itself: one 16-byte fmt chunk makes
    // 36 bytes in all and a size of 28.
    const uint32_t size = riffSize.value_or(static_cast<uint32_t>(bytes.size() - 8));
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    return bytes;
}

inline Bytes samples16(std::initializer_list<uint16_t> values)
{
    Bytes bytes;
    for (auto v : values)
        put16(bytes, v);
    return bytes;
}

inline Bytes floats(std::initializer_list<float> values)
{
    Bytes bytes;
    for (float v : values) {
        uint32_t bits = 0;
        // memcpy takes the float's bit pattern as an integer, so put32 writes it in the same
        // little-endian order as other fields.
        std::memcpy(&bits, &v, sizeof(bits));
        put32(bytes, bits);
    }
    return bytes;
}

inline void writeBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    // The temporary stream closes at the end of the statement, so the file is complete once this
    // returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vantrel::test::wav_bytes
