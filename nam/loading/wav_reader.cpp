/*
 * Parses a RIFF/WAVE impulse response through RegularFile in three stages: the 12-byte header, a
 * walk over the chunks that records the format and where the sample data lies, and a decode of at
 * most max_frames frames into planar floats. WavReader holds the parsing state that walk_chunks
 * and read_format fill and read then checks. Every problem goes through fail, which throws with
 * the path in the message. read_wav_impulse_response builds one reader per call.
 */
#include "nam/loading/wav_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "nam/loading/regular_file.h"

namespace nam {

namespace {

// Over 45 minutes of 16-bit mono at 48 kHz: a larger file is no impulse response, and is refused
// before anything is read.
constexpr uint64_t kMaxFileSize = uint64_t {256} << 20;
// Rates an impulse response may be recorded at. Far below them, resampling to the processing rate
// turns each stored frame into thousands (a 2 Hz file, 24 000 taps per frame at 48 kHz).
constexpr uint32_t kMinImpulseResponseRate = 8000;
constexpr uint32_t kMaxImpulseResponseRate = 768000;

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The sub-format identifier after its leading 32-bit format code.
constexpr std::array<uint8_t, 12> kExtensibleGuidTail {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                       0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Little-endian: bytes {0x34, 0x12} give 0x1234.
uint32_t read_u16(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8);
}

uint32_t read_u32(const uint8_t* bytes)
{
    // Low half first, then the high half shifted up 16 bits.
    return read_u16(bytes) | (read_u16(bytes + 2) << 16);
}

// effective_format is the format tag, or for an extensible file its sub-format code, so decoding
// only tests PCM against float.
struct Format {
    uint32_t channels = 0;
    uint32_t sample_rate = 0;
    uint32_t block_align = 0;
    uint32_t bits_per_sample = 0;
    uint32_t effective_format = 0;
};

class WavReader {
public:
    // path is kept by reference, so the caller's path must outlive the reader.
    explicit WavReader(const std::filesystem::path& path_)
        : path(path_),
          file(path_, kMaxFileSize)
    { }

    std::vector<float> read(std::size_t max_frames, double& sample_rate_out, int& channels_out)
    {
        // fail never returns, so no case falls into the next.
        switch (file.problem()) {
        case RegularFile::Problem::None:
            break;
        case RegularFile::Problem::Missing:
        case RegularFile::Problem::CannotOpen:
            fail("cannot open file");
        case RegularFile::Problem::NotRegularFile:
            fail("not a regular file");
        case RegularFile::Problem::TooLarge:
            fail("file is larger than " + std::to_string(kMaxFileSize >> 20) + " MB");
        }
        const uint64_t file_size = file.size();
        // Twelve bytes: "RIFF", the 32-bit RIFF size and "WAVE".
        if (file_size < 12)
            fail("missing RIFF/WAVE header");

        std::array<uint8_t, 12> header {};
        read_at(0, header.data(), header.size());
        if (std::memcmp(header.data(), "RIFF", 4) != 0 || std::memcmp(header.data() + 8, "WAVE", 4) != 0)
            fail("expected RIFF/WAVE");
        // The RIFF size counts everything after its own 8 bytes, "WAVE" included, so the file must
        // hold riff_size + 8 bytes; bytes beyond that are ignored. As a 32-bit value it cannot
        // overflow when 8 is added in 64 bits.
        const uint64_t riff_size = read_u32(header.data() + 4);
        if (riff_size < 4 || riff_size + 8 > file_size)
            fail("invalid RIFF size");
        // Exactly 4 means the RIFF body is "WAVE" alone, with no chunks.
        if (riff_size <= 4)
            fail("missing, empty, or incomplete sample data");

        walk_chunks(riff_size);

        // block_align cannot be zero here: data is only accepted after a format, and read_format
        // requires at least one channel of 2 or more bytes. Stereo 24-bit gives block_align 6, so
        // 600 data bytes are 100 frames and 601 fail.
        if (!data_seen || data_size == 0 || data_size % format.block_align != 0)
            fail("missing, empty, or incomplete sample data");
        // The size limit keeps the frame count far below what a vector or an int holds.
        const uint64_t frames = std::min<uint64_t>(data_size / format.block_align, max_frames);

        std::vector<float> samples = decode_samples(frames);
        sample_rate_out = static_cast<double>(format.sample_rate);
        channels_out = static_cast<int>(format.channels);
        return samples;
    }

private:
    [[noreturn]] void fail(const std::string& reason) const
    {
        throw std::runtime_error("Could not load WAV impulse response [" + path.string() + "]: " + reason);
    }

    // Any short read becomes a "truncated file" failure.
    void read_at(uint64_t position, uint8_t* target, std::size_t count)
    {
        if (!file.read_at(position, target, count))
            fail("truncated file");
    }

    void walk_chunks(uint64_t riff_size)
    {
        // Positions are file offsets; the RIFF body ends at riff_size + 8.
        uint64_t position = 12;
        while (position < riff_size + 8) {
            // Past riff_size, fewer than 8 bytes remain for a chunk header: with riff_size 100 the
            // end is 108, and position 101 leaves only 7.
            if (position > riff_size)
                fail("incomplete chunk header");
            std::array<uint8_t, 8> chunk_header {};
            read_at(position, chunk_header.data(), chunk_header.size());
            const uint64_t size = read_u32(chunk_header.data() + 4);
            // An odd-sized chunk is followed by one pad byte.
            const uint64_t padded = size + (size % 2);
            // riff_size - position equals the bytes left after this chunk's header, and cannot
            // underflow because position <= riff_size. With riff_size 100 and position 92, the
            // body may take up to 8 bytes.
            if (padded > riff_size - position)
                fail("chunk exceeds RIFF bounds");

            // Chunks with other identifiers are skipped by the position step below.
            if (std::memcmp(chunk_header.data(), "fmt ", 4) == 0)
                read_format(position + 8, size);
            if (std::memcmp(chunk_header.data(), "data", 4) == 0) {
                // Data before any format chunk is refused, as is a second data chunk.
                if (!format_seen || data_seen)
                    fail("missing format or duplicate data chunk");
                data_seen = true;
                data_position = position + 8;
                // The unpadded size; the pad byte is not sample data.
                data_size = size;
            }
            position += 8 + padded;
        }
    }

    void read_format(uint64_t body_position, uint64_t size)
    {
        // 16 bytes hold the fields every format chunk has.
        if (size < 16 || format_seen)
            fail("invalid or duplicate format chunk");
        std::array<uint8_t, 40> body {};
        // At most 40 bytes are read; the rest of a larger chunk is skipped by walk_chunks.
        read_at(body_position, body.data(), static_cast<std::size_t>(std::min<uint64_t>(size, body.size())));

        const uint32_t tag = read_u16(body.data());
        const uint32_t channels = read_u16(body.data() + 2);
        const uint32_t sample_rate = read_u32(body.data() + 4);
        const uint32_t byte_rate = read_u32(body.data() + 8);
        const uint32_t block_align = read_u16(body.data() + 12);
        const uint32_t bits_per_sample = read_u16(body.data() + 14);

        if (channels != 1 && channels != 2)
            fail("only mono or stereo impulse responses are supported");

        uint32_t effective_format = tag;
        // In the extension, the 16-bit extension size sits at byte 16 and valid bits at 18, the
        // sub-format's 32-bit code at 24, and the rest of its identifier from 28.
        if (tag == kFormatExtensible) {
            const uint32_t extension_size = read_u16(body.data() + 16);
            const uint32_t valid_bits = read_u16(body.data() + 18);
            if (size < 40 || extension_size < 22 || extension_size + 18 > size)
                fail("invalid extensible format");
            if (valid_bits == 0 || valid_bits > bits_per_sample)
                fail("invalid valid-bits field");
            if (std::memcmp(body.data() + 28, kExtensibleGuidTail.data(), kExtensibleGuidTail.size()) != 0)
                fail("unsupported extensible subtype");
            effective_format = read_u32(body.data() + 24);
            // Integer PCM may declare fewer valid bits than its container, but samples are still
            // decoded at the full container width.
            if (valid_bits != bits_per_sample && effective_format == kFormatFloat)
                fail("invalid floating-point valid-bits field");
        }

        const bool supported_pcm =
            effective_format == kFormatPcm && (bits_per_sample == 16 || bits_per_sample == 24 || bits_per_sample == 32);
        const bool supported_float = effective_format == kFormatFloat && bits_per_sample == 32;
        if (!supported_pcm && !supported_float)
            fail("supported formats are PCM 16/24/32-bit and IEEE float 32-bit");

        // Example: 48 000 Hz stereo 24-bit needs block_align 6 and byte_rate 288 000. The product
        // is formed in 64 bits because a 16-bit alignment times a 32-bit rate can exceed 32 bits.
        if (sample_rate == 0 || block_align != channels * (bits_per_sample / 8) ||
            static_cast<uint64_t>(block_align) * sample_rate != byte_rate)
            fail("invalid sample rate or block alignment");
        if (sample_rate < kMinImpulseResponseRate || sample_rate > kMaxImpulseResponseRate)
            fail("supported sample rates are " + std::to_string(kMinImpulseResponseRate) + " to " +
                 std::to_string(kMaxImpulseResponseRate) + " Hz");

        format = Format {channels, sample_rate, block_align, bits_per_sample, effective_format};
        format_seen = true;
    }

    // The first frames only: the rest of the data is neither read nor held.
    std::vector<float> decode_samples(uint64_t frames)
    {
        // frames * block_align is at most data_size, which is bounded by the 256 MB file limit.
        std::vector<uint8_t> raw(static_cast<std::size_t>(frames * format.block_align));
        read_at(data_position, raw.data(), raw.size());

        const uint32_t bytes_per_sample = format.bits_per_sample / 8;
        const uint64_t total = frames * format.channels;
        std::vector<float> samples(static_cast<std::size_t>(total), 0.0f);
        // pcm_scale is 2^-(bits - 1); for 16-bit this is 1/32768, so -32768 maps to -1.0 and 32767
        // to just under 1.
        const double pcm_scale = std::ldexp(1.0, -static_cast<int>(format.bits_per_sample - 1));
        for (uint64_t i = 0; i < total; ++i) {
            // Stored samples are interleaved, and block_align equals channels * bytes_per_sample,
            // so sample i starts at i * bytes_per_sample.
            const uint8_t* bytes = raw.data() + i * bytes_per_sample;
            float value = 0.0f;
            if (format.effective_format == kFormatFloat) {
                std::memcpy(&value, bytes, sizeof(value));
                if (!std::isfinite(value))
                    fail("non-finite sample");
            } else {
                uint64_t unsigned_value = 0;
                for (uint32_t b = 0; b < bytes_per_sample; ++b)
                    unsigned_value |= static_cast<uint64_t>(bytes[b]) << (8 * b);
                auto signed_value = static_cast<int64_t>(unsigned_value);
                // Sign extension: in 24-bit, 0xFFFFFF is 16 777 215, minus 2^24 gives -1.
                if (unsigned_value & (uint64_t {1} << (format.bits_per_sample - 1)))
                    signed_value -= int64_t {1} << format.bits_per_sample;
                value = static_cast<float>(static_cast<double>(signed_value) * pcm_scale);
            }
            const uint64_t channel = i % format.channels;
            const uint64_t frame = i / format.channels;
            // Planar output: with 100 stereo frames, interleaved sample 5 is channel 1, frame 2,
            // and goes to index 102.
            samples[static_cast<std::size_t>(channel * frames + frame)] = value;
        }
        return samples;
    }

    const std::filesystem::path& path;
    RegularFile file;
    Format format;
    // These flags turn a second fmt or data chunk into a failure.
    bool format_seen = false;
    bool data_seen = false;
    uint64_t data_position = 0;
    uint64_t data_size = 0;
};

}  // namespace

// The reader is a temporary, so the referenced path stays valid for its whole life.
std::vector<float> read_wav_impulse_response(const std::filesystem::path& path, double& sample_rate_out,
                                             int& channels_out, std::size_t max_frames)
{
    return WavReader(path).read(max_frames, sample_rate_out, channels_out);
}

}  // namespace nam
