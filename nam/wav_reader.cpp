/*
 * Reads a whole WAV impulse response. read checks the RIFF/WAVE header, and walkChunks visits
 * every chunk, passing the one fmt chunk to readFormat and recording where the data chunk lies.
 * decodeSamples then converts every sample to float in planar order, using the Format and data
 * position those steps stored in the reader. Any failure throws through fail, with the path in the
 * message.
 */
#include "nam/wav_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

namespace nam {

namespace {

constexpr uint16_t formatPcm = 1;
constexpr uint16_t formatFloat = 3;
constexpr uint16_t formatExtensible = 0xFFFE;
// The sub-format identifier after its leading 32-bit format code.
constexpr std::array<uint8_t, 12> extensibleGuidTail {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                      0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Little-endian: bytes {0x34, 0x12} give 0x1234. The result is 32-bit, so readU32 can shift it
// left by 16 without overflow.
uint32_t readU16(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8);
}

uint32_t readU32(const uint8_t* bytes)
{
    return readU16(bytes) | (readU16(bytes + 2) << 16);
}

// effectiveFormat is the format tag, or the sub-format code when the tag is extensible.
struct Format {
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t blockAlign = 0;
    uint32_t bitsPerSample = 0;
    uint32_t effectiveFormat = 0;
};

class WavReader {
public:
    explicit WavReader(const std::filesystem::path& path_)
        : path(path_)
    { }

    std::vector<float> read(double& sampleRateOut, int& channelsOut)
    {
        std::error_code error;
        // The error_code overload keeps is_directory from throwing; a directory gets the same
        // message as a file that cannot be opened.
        if (std::filesystem::is_directory(path, error))
            fail("cannot open file");
        // Opening at the end lets tellg report the file size.
        file.open(path, std::ios::binary | std::ios::ate);
        if (!file)
            fail("cannot open file");
        const auto end = file.tellg();
        if (end < 0)
            fail("cannot open file");
        const auto fileSize = static_cast<uint64_t>(end);
        if (fileSize < 12)
            fail("missing RIFF/WAVE header");

        std::array<uint8_t, 12> header {};
        readAt(0, header.data(), header.size());
        if (std::memcmp(header.data(), "RIFF", 4) != 0 || std::memcmp(header.data() + 8, "WAVE", 4) != 0)
            fail("expected RIFF/WAVE");
        const uint64_t riffSize = readU32(header.data() + 4);
        // riffSize counts from byte 8, so the RIFF body must fit in the file; for a 44-byte file,
        // riffSize may be at most 36.
        if (riffSize < 4 || riffSize + 8 > fileSize)
            fail("invalid RIFF size");
        // A riffSize of 4 covers only "WAVE", with no chunks.
        if (riffSize <= 4)
            fail("missing, empty, or incomplete sample data");

        walkChunks(riffSize);

        // Data must hold whole frames; with blockAlign 4 (stereo 16-bit), a size of 10 is
        // rejected.
        if (!dataSeen || dataSize == 0 || dataSize % format.blockAlign != 0)
            fail("missing, empty, or incomplete sample data");
        const uint64_t frames = dataSize / format.blockAlign;
        // Keeps frames below 2^31, so the frame count fits an int.
        if (frames >= (uint64_t {1} << 31))
            fail("impulse response is too long");

        std::vector<float> samples = decodeSamples(frames);
        sampleRateOut = static_cast<double>(format.sampleRate);
        channelsOut = static_cast<int>(format.channels);
        return samples;
    }

private:
    [[noreturn]] void fail(const std::string& reason) const
    {
        throw std::runtime_error("Could not load WAV impulse response [" + path.string() + "]: " + reason);
    }

    void readAt(uint64_t position, uint8_t* target, std::size_t count)
    {
        // Clears the eof or fail state left by an earlier read, or the seek and read would not
        // run.
        file.clear();
        file.seekg(static_cast<std::streamoff>(position));
        file.read(reinterpret_cast<char*>(target), static_cast<std::streamsize>(count));
        if (!file || static_cast<std::size_t>(file.gcount()) != count)
            fail("truncated file");
    }

    void walkChunks(uint64_t riffSize)
    {
        uint64_t position = 12;
        // Chunks run from byte 12 to the RIFF end at riffSize + 8.
        while (position < riffSize + 8) {
            // Fewer than 8 bytes remain for a chunk header exactly when position > riffSize.
            if (position > riffSize)
                fail("incomplete chunk header");
            std::array<uint8_t, 8> chunkHeader {};
            readAt(position, chunkHeader.data(), chunkHeader.size());
            const uint64_t size = readU32(chunkHeader.data() + 4);
            // An odd-sized chunk is followed by one pad byte: size 5 occupies 6.
            const uint64_t padded = size + (size % 2);
            // Same as position + 8 + padded <= riffSize + 8, written without the addition.
            if (padded > riffSize - position)
                fail("chunk exceeds RIFF bounds");

            if (std::memcmp(chunkHeader.data(), "fmt ", 4) == 0)
                readFormat(position + 8, size);
            // Chunks with other IDs are skipped; data is accepted only after fmt, and only once.
            if (std::memcmp(chunkHeader.data(), "data", 4) == 0) {
                if (!formatSeen || dataSeen)
                    fail("missing format or duplicate data chunk");
                dataSeen = true;
                dataPosition = position + 8;
                dataSize = size;
            }
            position += 8 + padded;
        }
    }

    void readFormat(uint64_t bodyPosition, uint64_t size)
    {
        if (size < 16 || formatSeen)
            fail("invalid or duplicate format chunk");
        std::array<uint8_t, 40> body {};
        // Reads at most 40 bytes; for a 16-byte chunk the rest of body stays zero.
        readAt(bodyPosition, body.data(), static_cast<std::size_t>(std::min<uint64_t>(size, body.size())));

        const uint32_t tag = readU16(body.data());
        const uint32_t channels = readU16(body.data() + 2);
        const uint32_t sampleRate = readU32(body.data() + 4);
        const uint32_t byteRate = readU32(body.data() + 8);
        const uint32_t blockAlign = readU16(body.data() + 12);
        const uint32_t bitsPerSample = readU16(body.data() + 14);

        if (channels != 1 && channels != 2)
            fail("only mono or stereo impulse responses are supported");

        uint32_t effectiveFormat = tag;
        if (tag == formatExtensible) {
            const uint32_t extensionSize = readU16(body.data() + 16);
            const uint32_t validBits = readU16(body.data() + 18);
            // size >= 40 guarantees that the fields read up to byte 40 came from the file.
            if (size < 40 || extensionSize < 22 || extensionSize + 18 > size)
                fail("invalid extensible format");
            if (validBits == 0 || validBits > bitsPerSample)
                fail("invalid valid-bits field");
            if (std::memcmp(body.data() + 28, extensibleGuidTail.data(), extensibleGuidTail.size()) != 0)
                fail("unsupported extensible subtype");
            // The sub-format's first 32 bits stand in for the tag from here on.
            effectiveFormat = readU32(body.data() + 24);
            if (validBits != bitsPerSample && effectiveFormat == formatFloat)
                fail("invalid floating-point valid-bits field");
        }

        const bool supportedPcm =
            effectiveFormat == formatPcm && (bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32);
        const bool supportedFloat = effectiveFormat == formatFloat && bitsPerSample == 32;
        if (!supportedPcm && !supportedFloat)
            fail("supported formats are PCM 16/24/32-bit and IEEE float 32-bit");

        // blockAlign must be channels times the bytes per sample, and byteRate must be blockAlign
        // times the rate, computed in 64 bits. For stereo 24-bit at 48000, that is 6 and 288000.
        if (sampleRate == 0 || blockAlign != channels * (bitsPerSample / 8) ||
            static_cast<uint64_t>(blockAlign) * sampleRate != byteRate)
            fail("invalid sample rate or block alignment");

        format = Format {channels, sampleRate, blockAlign, bitsPerSample, effectiveFormat};
        formatSeen = true;
    }

    std::vector<float> decodeSamples(uint64_t frames)
    {
        std::vector<uint8_t> raw(static_cast<std::size_t>(dataSize));
        readAt(dataPosition, raw.data(), raw.size());

        const uint32_t bytesPerSample = format.bitsPerSample / 8;
        const uint64_t total = frames * format.channels;
        std::vector<float> samples(static_cast<std::size_t>(total), 0.0f);
        // 2^-(bits - 1): for 16 bits this is 1/32768, so -32768 maps to -1.0 and 32767 to just
        // under 1.
        const double pcmScale = std::ldexp(1.0, -static_cast<int>(format.bitsPerSample - 1));
        for (uint64_t i = 0; i < total; ++i) {
            const uint8_t* bytes = raw.data() + i * bytesPerSample;
            float value = 0.0f;
            if (format.effectiveFormat == formatFloat) {
                std::memcpy(&value, bytes, sizeof(value));
                if (!std::isfinite(value))
                    fail("non-finite sample");
            } else {
                uint64_t unsignedValue = 0;
                for (uint32_t b = 0; b < bytesPerSample; ++b)
                    unsignedValue |= static_cast<uint64_t>(bytes[b]) << (8 * b);
                auto signedValue = static_cast<int64_t>(unsignedValue);
                // Sign extension: the 24-bit value 0xFFFFFF becomes 16777215 - 16777216 = -1.
                if (unsignedValue & (uint64_t {1} << (format.bitsPerSample - 1)))
                    signedValue -= int64_t {1} << format.bitsPerSample;
                value = static_cast<float>(static_cast<double>(signedValue) * pcmScale);
            }
            const uint64_t channel = i % format.channels;
            const uint64_t frame = i / format.channels;
            // Interleaved index to planar; for stereo, i = 5 is channel 1, frame 2, stored at
            // frames + 2.
            samples[static_cast<std::size_t>(channel * frames + frame)] = value;
        }
        return samples;
    }

    // Borrowed from the caller; at the call below, the reader is a temporary that ends before the
    // argument does.
    const std::filesystem::path& path;
    std::ifstream file;
    Format format;
    bool formatSeen = false;
    bool dataSeen = false;
    uint64_t dataPosition = 0;
    uint64_t dataSize = 0;
};

}  // namespace

std::vector<float> read_wav_impulse_response(const std::filesystem::path& path, double& sample_rate_out,
                                             int& channels_out)
{
    return WavReader(path).read(sample_rate_out, channels_out);
}

}  // namespace nam
