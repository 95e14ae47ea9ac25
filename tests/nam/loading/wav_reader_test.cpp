// Checks the WAV impulse-response reader on generated files, one per problem, and on real ones.
#include "nam/loading/wav_reader.h"
#include "tests/support/fifo.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/wav_bytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vantrel::test::wav_bytes;

class WavReaderTest : public ::testing::Test {
protected:
    // Each test gets its own folder from the fixture member, so removing it here clears every file
    // the test wrote, including the FIFO and the resized file.
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Writes under the default name overwrite the same file, so each row of the table loop
    // replaces the bytes of the row before it.
    std::filesystem::path write(const Bytes& bytes, const std::string& name = "ir.wav")
    {
        const auto path = folder / name;
        writeBytes(path, bytes);
        return path;
    }

    // Turns a refusal into its message so a row can compare it as a string. A read that succeeds
    // yields "no error", which shows up as a mismatch instead of stopping the test. Exceptions
    // other than std::runtime_error still propagate.
    std::string failure(const std::filesystem::path& path)
    {
        double rate = 0.0;
        int channels = 0;
        try {
            nam::read_wav_impulse_response(path, rate, channels);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "no error";
    }

    // Writes the bytes to the default file and reads them back; rate and channels come back
    // through the reference parameters.
    std::vector<float> read(const Bytes& bytes, double& rate, int& channels)
    {
        return nam::read_wav_impulse_response(write(bytes), rate, channels);
    }

    // Made when the fixture is constructed, so it exists before any write and each TEST_F starts
    // with an empty folder.
    const std::filesystem::path folder = vantrel::test::makeTemporaryFolder("vantrel-wav");
};

// Takes a plain function pointer, so only captureless lambdas can be passed; they convert to it
// implicitly. The change is applied to a default Format, which the scaling test reads back as
// 48000 Hz mono with 16-bit PCM samples.
Format with_format(void (*change)(Format&))
{
    Format format;
    change(format);
    return format;
}

// A format chunk followed by a data chunk. The default data is two 16-bit samples, two mono
// frames, so most rows differ from a valid file only in the format they pass.
Bytes file_with(const Format& format, Bytes data = samples16({1, 2}))
{
    return wavFile({{"fmt ", format.body()}, {"data", std::move(data)}});
}

TEST_F(WavReaderTest, EachProblemHasItsReason)
{
    // Starts from a valid file, so each of the two byte-level rows below differs from it in one
    // place.
    const Bytes valid = file_with(Format {});
    Bytes riffx = valid;
    // Index 3 is the last letter of the leading "RIFF" tag, which turns it into "RIFX".
    riffx[3] = 'X';
    // Keeps only the RIFF tag and its size field, so the WAVE form type is missing.
    Bytes header_only(valid.begin(), valid.begin() + 8);

    struct Case {
        const char* what;
        Bytes bytes;
        const char* reason;
    };
    // The rows also show the order of checks. A RIFF size of 3 is refused as invalid, while 4,
    // which just covers the form type, passes and fails later for lack of data. A rate of 0 fails
    // the rate/alignment check, not the 8000 to 768000 Hz range check, which rejects 7999 and
    // 768001 at both ends. A data chunk met before any format chunk gets the same reason as a
    // second data chunk.
    const std::vector<Case> cases = {
        {"8 bytes", header_only, "missing RIFF/WAVE header"},
        {"RIFX", riffx, "expected RIFF/WAVE"},
        {"RIFF size past the file", wavFile({{"fmt ", Format {}.body()}}, 200), "invalid RIFF size"},
        {"RIFF size 3", wavFile({}, 3), "invalid RIFF size"},
        {"RIFF size 4", wavFile({}, 4), "missing, empty, or incomplete sample data"},
        {"empty data", wavFile({{"fmt ", Format {}.body()}, {"data", {}}}),
         "missing, empty, or incomplete sample data"},
        {"no data chunk", wavFile({{"fmt ", Format {}.body()}}), "missing, empty, or incomplete sample data"},
        {"partial frame", file_with(with_format([](Format& f) { f.channels = 2; }), samples16({1, 2, 3})),
         "missing, empty, or incomplete sample data"},
        {"partial chunk header", wavFile({{"fmt ", Format {}.body()}, {"data", samples16({1})}, {"xy", {}}}),
         "incomplete chunk header"},
        {"data past RIFF", wavFile({{"fmt ", Format {}.body()}, {"data", samples16({1}), 400}}),
         "chunk exceeds RIFF bounds"},
        {"short fmt", wavFile({{"fmt ", with_format([](Format& f) { f.bodyLength = 14; }).body()}}),
         "invalid or duplicate format chunk"},
        {"two fmt", wavFile({{"fmt ", Format {}.body()}, {"fmt ", Format {}.body()}, {"data", samples16({1})}}),
         "invalid or duplicate format chunk"},
        {"3 channels, 8 bits", file_with(with_format([](Format& f) {
             // Eight bits alone gets the format message in the "8-bit PCM" row, so this row shows
             // the channel count is checked and reported first.
             f.channels = 3;
             f.bitsPerSample = 8;
         })),
         "only mono or stereo impulse responses are supported"},
        {"extension size 10", file_with(with_format([](Format& f) {
             // Only the extension size differs from a valid extensible format, so this row
             // isolates that one field.
             f.extensible = true;
             f.extensionSize = 10;
         })),
         "invalid extensible format"},
        {"extensible body of 18", file_with(with_format([](Format& f) {
             // Cutting the body to 18 bytes leaves it too short for the extensible fields while
             // the format still claims to be extensible.
             f.extensible = true;
             f.bodyLength = 18;
         })),
         "invalid extensible format"},
        {"valid bits above the container", file_with(with_format([](Format& f) {
             // 0xFFFF valid bits cannot fit in a 16-bit container.
             f.extensible = true;
             f.validBits = 0xFFFF;
             f.bitsPerSample = 16;
         })),
         "invalid valid-bits field"},
        {"foreign subtype", file_with(with_format([](Format& f) {
             // Changing one byte of the subtype identifier's fixed tail makes it match neither the
             // PCM subtype nor the float subtype that the extensible rows elsewhere read
             // successfully.
             f.extensible = true;
             f.guidTail[11] = 0x72;
         })),
         "unsupported extensible subtype"},
        {"float with 24 valid bits",
         file_with(with_format([](Format& f) {
                       // PCM accepts 20 valid bits in a 24-bit container in the scaling test, but
                       // a float subtype that claims 24 of its 32 bits is refused.
                       f.extensible = true;
                       f.subFormat = 3;
                       f.bitsPerSample = 32;
                       f.validBits = 24;
                   }),
                   floats({0.5f})),
         "invalid floating-point valid-bits field"},
        {"8-bit PCM", file_with(with_format([](Format& f) { f.bitsPerSample = 8; })),
         "supported formats are PCM 16/24/32-bit and IEEE float 32-bit"},
        {"20-bit PCM without extension", file_with(with_format([](Format& f) {
             // A block alignment of 3 bytes fits a 20-bit sample rounded up to whole bytes, so the
             // refusal comes from the depth itself: without the extensible layout, only 16, 24 and
             // 32 bits are read.
             f.bitsPerSample = 20;
             f.blockAlign = 3;
         })),
         "supported formats are PCM 16/24/32-bit and IEEE float 32-bit"},
        {"64-bit float", file_with(with_format([](Format& f) {
             // Tag 3 is IEEE float, which is read at 32 bits elsewhere in this file; only the
             // 64-bit depth is refused.
             f.tag = 3;
             f.bitsPerSample = 64;
         })),
         "supported formats are PCM 16/24/32-bit and IEEE float 32-bit"},
        {"A-law", file_with(with_format([](Format& f) {
             // This compressed encoding gets the same general format message as the unsupported
             // depths.
             f.tag = 6;
             f.bitsPerSample = 8;
         })),
         "supported formats are PCM 16/24/32-bit and IEEE float 32-bit"},
        {"rate 0", file_with(with_format([](Format& f) { f.sampleRate = 0; })),
         "invalid sample rate or block alignment"},
        {"block alignment 4 for mono 16-bit", file_with(with_format([](Format& f) { f.blockAlign = 4; })),
         "invalid sample rate or block alignment"},
        {"byte rate off by one", file_with(with_format([](Format& f) { f.byteRate = 96001; })),
         "invalid sample rate or block alignment"},
        {"rate 2 Hz", file_with(with_format([](Format& f) { f.sampleRate = 2; })),
         "supported sample rates are 8000 to 768000 Hz"},
        {"rate 7999 Hz", file_with(with_format([](Format& f) { f.sampleRate = 7999; })),
         "supported sample rates are 8000 to 768000 Hz"},
        {"rate 768001 Hz", file_with(with_format([](Format& f) { f.sampleRate = 768001; })),
         "supported sample rates are 8000 to 768000 Hz"},
        {"data before fmt", wavFile({{"data", samples16({1})}, {"fmt ", Format {}.body()}}),
         "missing format or duplicate data chunk"},
        {"two data", wavFile({{"fmt ", Format {}.body()}, {"data", samples16({1})}, {"data", samples16({1})}}),
         "missing format or duplicate data chunk"},
        {"infinity",
         file_with(with_format([](Format& f) {
                       // The finite 0.5 before the infinity does not save the file: one non-finite
                       // sample refuses the whole read.
                       f.tag = 3;
                       f.bitsPerSample = 32;
                   }),
                   floats({0.5f, std::numeric_limits<float>::infinity()})),
         "non-finite sample"},
        {"NaN",
         file_with(with_format([](Format& f) {
                       // A quiet NaN as the only sample gets the same reason as infinity.
                       f.tag = 3;
                       f.bitsPerSample = 32;
                   }),
                   floats({std::numeric_limits<float>::quiet_NaN()})),
         "non-finite sample"},
    };
    // Every row writes to the same path, so each case reads only its own bytes.
    for (const auto& c : cases) {
        const auto path = write(c.bytes);
        // The message is the fixed prefix, then the path in brackets, then the reason. c.what
        // names the failing row in the test output.
        EXPECT_EQ(failure(path), "Could not load WAV impulse response [" + path.string() + "]: " + c.reason) << c.what;
    }

    // This lies in the system temporary folder rather than the fixture's folder, and the name is
    // assumed absent there, so opening it fails.
    const auto missing = std::filesystem::temp_directory_path() / "vantrel-no-such-ir.wav";
    EXPECT_EQ(failure(missing), "Could not load WAV impulse response [" + missing.string() + "]: cannot open file");
}

TEST_F(WavReaderTest, OnlyRegularFilesOfAnImpulseResponsesSizeAreRead)
{
    // A FIFO named in a preset kept the loader thread waiting for a writer, and program exit with it.
    const auto fifo = folder / "fifo.wav";
    vantrel::test::makeFifo(fifo.string());
    // Opening a FIFO for reading blocks until a writer appears, so the reader has to refuse it by
    // its file type. The five-second limit lets a blocked read show up as finishedInTime being
    // false instead of a hung run.
    const auto outcome = vantrel::test::errorOfReadingFifo(
        fifo.string(),
        [&] {
            double rate = 0.0;
            int channels = 0;
            nam::read_wav_impulse_response(fifo, rate, channels);
        },
        std::chrono::seconds(5));
    EXPECT_TRUE(outcome.finishedInTime);
    EXPECT_EQ(outcome.message, "Could not load WAV impulse response [" + fifo.string() + "]: not a regular file");

    // A directory is refused with the same reason as the FIFO.
    EXPECT_EQ(failure(folder), "Could not load WAV impulse response [" + folder.string() + "]: not a regular file");

    // A valid header in front of a (sparse) file too large to be an impulse response.
    const auto huge = write(file_with(Format {}));
    // 256 << 20 is 268435456 bytes, so the file is one byte over the limit. Resizing keeps the
    // valid header, so only the size check can refuse it.
    std::filesystem::resize_file(huge, (std::uintmax_t {256} << 20) + 1);
    EXPECT_EQ(failure(huge), "Could not load WAV impulse response [" + huge.string() + "]: file is larger than 256 MB");
}

TEST_F(WavReaderTest, ScalesIntegerPcmByItsContainer)
{
    double rate = 0.0;
    int channels = 0;
    // 16-bit samples are divided by 32768. 0x8000 is -32768 and gives -1, 0x7FFF gives 32767/32768
    // (just below 1), and 0x4000 is 16384, which gives 0.5.
    auto values = read(file_with(Format {}, samples16({0x8000, 0x7FFF, 0x0000, 0x4000})), rate, channels);
    EXPECT_EQ(values, (std::vector<float> {-1.0f, 32767.0f / 32768.0f, 0.0f, 0.5f}));
    // These are the default Format's rate and channel count, as the reader reports them.
    EXPECT_EQ(rate, 48000.0);
    EXPECT_EQ(channels, 1);

    // These are little-endian 24-bit samples. 00 00 80 is 0x800000, which is -8388608 when signed
    // and gives -1 after division by 2^23. FF FF 7F is 8388607. 01 00 00 is 1, the smallest step.
    const Bytes pcm24 {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00};
    values = read(file_with(with_format([](Format& f) { f.bitsPerSample = 24; }), pcm24), rate, channels);
    EXPECT_EQ(values, (std::vector<float> {-1.0f, static_cast<float>(8388607.0 / 8388608.0),
                                           static_cast<float>(1.0 / 8388608.0)}));

    Bytes pcm32;
    // 0x80000000 is -2^31 and 0x40000000 is 2^30, so division by 2^31 gives -1 and 0.5.
    put32(pcm32, 0x80000000u);
    put32(pcm32, 0x40000000u);
    values = read(file_with(with_format([](Format& f) { f.bitsPerSample = 32; }), pcm32), rate, channels);
    EXPECT_EQ(values, (std::vector<float> {-1.0f, 0.5f}));

    // 20 valid bits in a 24-bit container still scale by 2^23.
    const Bytes pcm20 {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0};
    // 00 00 40 is 0x400000 (4194304) and 00 00 C0 is its negative. Divided by 2^23 they give plus
    // and minus 0.5, where dividing by 2^19 for 20 valid bits would give plus and minus 8.
    values = read(file_with(with_format([](Format& f) {
                                f.extensible = true;
                                f.bitsPerSample = 24;
                                f.validBits = 20;
                            }),
                            pcm20),
                  rate, channels);
    EXPECT_EQ(values, (std::vector<float> {0.5f, -0.5f}));
}

TEST_F(WavReaderTest, FloatSamplesAreUnchangedAndStereoComesBackPlanar)
{
    double rate = 0.0;
    int channels = 0;
    // 44100 differs from the default 48000, so the rate checked below can only have come from this
    // file's format.
    const Format stereo_float = with_format([](Format& f) {
        f.tag = 3;
        f.bitsPerSample = 32;
        f.channels = 2;
        f.sampleRate = 44100;
    });
    // Interleaved L0 R0 L1 R1 L2 R2, with an odd-sized LIST chunk before the data.
    const auto values = read(wavFile({{"fmt ", stereo_float.body()},
                                      {"LIST", Bytes {'I', 'N', 'F', 'O', 'x'}},
                                      {"data", floats({0.1f, -1.5f, 0.2f, -2.5f, 0.3f, -3.5f})}}),
                             rate, channels);
    // Planar order puts all left samples first, then all right ones. The odd-sized LIST chunk is
    // stepped over without shifting the data chunk that follows it.
    EXPECT_EQ(values, (std::vector<float> {0.1f, 0.2f, 0.3f, -1.5f, -2.5f, -3.5f}));
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100.0);

    // The same float samples, read through the extensible layout with a float subtype, also come
    // back unchanged.
    const Format extensible_float = with_format([](Format& f) {
        f.extensible = true;
        f.subFormat = 3;
        f.bitsPerSample = 32;
    });
    EXPECT_EQ(read(file_with(extensible_float, floats({0.25f, -0.125f})), rate, channels),
              (std::vector<float> {0.25f, -0.125f}));
}

TEST_F(WavReaderTest, ReadsOnlyTheFramesAskedFor)
{
    double rate = 0.0;
    int channels = 0;
    const Format stereo_float = with_format([](Format& f) {
        f.tag = 3;
        f.bitsPerSample = 32;
        f.channels = 2;
    });
    // Frame 3 holds a value the reader would refuse, had it read it.
    const auto path = write(file_with(
        stereo_float, floats({0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f, std::numeric_limits<float>::quiet_NaN(), 0.4f})));
    // The fourth argument caps the frames read. Three frames stop before the NaN at frame index 3,
    // so there is no non-finite refusal, and the result holds those three frames per channel,
    // still planar.
    EXPECT_EQ(nam::read_wav_impulse_response(path, rate, channels, 3),
              (std::vector<float> {0.1f, 0.2f, 0.3f, -0.1f, -0.2f, -0.3f}));
    EXPECT_EQ(channels, 2);

    const auto short_file = write(file_with(stereo_float, floats({0.1f, -0.1f})), "short.wav");
    // A file with fewer frames than the cap returns what it has, here one frame per channel,
    // without an error.
    EXPECT_EQ(nam::read_wav_impulse_response(short_file, rate, channels, 3), (std::vector<float> {0.1f, -0.1f}));
}

TEST_F(WavReaderTest, ReadsRealCabinetFiles)
{
    double rate = 0.0;
    int channels = 0;
    // The directory comes from a macro the build defines.
    const std::filesystem::path data = VANTREL_TEST_DATA_DIR;
    const auto mono = nam::read_wav_impulse_response(data / "cab-44k-16bit-mono.wav", rate, channels);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(rate, 44100.0);
    EXPECT_EQ(mono.size(), 5063u);

    const auto stereo = nam::read_wav_impulse_response(data / "cab-44k-float-stereo.wav", rate, channels);
    EXPECT_EQ(channels, 2);
    // ASSERT rather than EXPECT, because the comparison below indexes 1612 samples into each half
    // and would go out of range on a shorter vector.
    ASSERT_EQ(stereo.size(), 2u * 1612u);
    // Both channels of this file hold the same response.
    EXPECT_EQ(std::vector<float>(stereo.begin(), stereo.begin() + 1612),
              std::vector<float>(stereo.begin() + 1612, stereo.end()));
}

}  // namespace
