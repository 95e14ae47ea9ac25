// Feeds arbitrary bytes to the WAV impulse-response reader; it must either
// return samples that fit the reported shape or throw std::runtime_error.
#include "nam/loading/wav_reader.h"
#include "tests/fuzz/fuzz_input_file.h"

#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const auto path = vantrel::fuzz::write_input(data, size, ".wav");
    double sample_rate = 0.0;
    int channels = 0;
    try {
        const auto samples = nam::read_wav_impulse_response(path, sample_rate, channels);
        if ((channels != 1 && channels != 2) || samples.empty() || samples.size() % channels != 0 ||
            !(sample_rate > 0.0))
            std::abort();
    } catch (const std::runtime_error&) { }
    return 0;
}
