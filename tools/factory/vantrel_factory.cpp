// vantrel-factory: writes the material the factory content is made from, as mono 32-bit float
// WAV at 48 kHz. Every file depends only on its arguments.
//   vantrel-factory di training|held-out OUT.wav           the synthesised guitar DI
//   vantrel-factory amp clean|drive training|held-out OUT.wav  that DI through the reference amp
//   vantrel-factory cabinet 1x12|4x12 OUT.wav              a cabinet impulse response
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/factory/cabinet_ir.h"
#include "tools/factory/reference_amp.h"
#include "tools/factory/training_di.h"
#include "tools/factory/wav_writer.h"

using namespace VantrelFactory;

namespace {

constexpr const char* kUsage = "usage: vantrel-factory di training|held-out OUT.wav\n"
                               "       vantrel-factory amp clean|drive training|held-out OUT.wav\n"
                               "       vantrel-factory cabinet 1x12|4x12 OUT.wav\n";

DiPart partNamed(const std::string& name)
{
    if (name == "training")
        return DiPart::training;
    if (name == "held-out")
        return DiPart::heldOut;
    throw std::invalid_argument("no DI part named \"" + name + "\" (training or held-out)");
}

// One line for the person running the tool: how long and how loud the file is.
void describe(const std::string& path, const std::vector<float>& samples)
{
    double peak = 0.0, energy = 0.0;
    for (float v : samples) {
        peak = std::max(peak, static_cast<double>(std::abs(v)));
        energy += static_cast<double>(v) * v;
    }
    const double rms = std::sqrt(energy / static_cast<double>(std::max<std::size_t>(samples.size(), 1)));
    std::printf("%s: %zu samples, peak %.1f dBFS, RMS %.1f dBFS\n", path.c_str(), samples.size(),
                20.0 * std::log10(peak + 1e-30), 20.0 * std::log10(rms + 1e-30));
}

std::vector<float> render(const std::vector<std::string>& arguments)
{
    const std::string& command = arguments[0];
    if (command == "di" && arguments.size() == 3)
        return renderTrainingDi(partNamed(arguments[1]));
    if (command == "amp" && arguments.size() == 4)
        return renderReferenceAmp(voicingNamed(arguments[1]), renderTrainingDi(partNamed(arguments[2])));
    if (command == "cabinet" && arguments.size() == 3)
        return renderCabinet(cabinetNamed(arguments[1]), kFactorySampleRate);
    throw std::invalid_argument(kUsage);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        const std::vector<float> samples = render(arguments);
        writeMonoFloatWav(arguments.back(), samples, kFactorySampleRate);
        describe(arguments.back(), samples);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vantrel-factory: %s\n", error.what());
        return 1;
    }
    return 0;
}
