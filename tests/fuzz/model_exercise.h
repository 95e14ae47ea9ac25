#pragma once
// Builds a generated model file, resets it with small and zero block sizes and processes blocks of
// every size up to the prepared one, switching slimmable models' sizes in between. A file may be
// refused, but a model that was built must reset and process without an exception: that is what
// the audio thread would meet. Header-only; one thread.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "nam/model/slimmable_model.h"
#include "nam/loading/loader.h"
#include "tests/fuzz/model_generator.h"

namespace vantrel::fuzz {

// Empty when the model was refused or ran cleanly; otherwise what went wrong. Input that starts
// with '{' is a model file itself (the real files and hand-written cases seed the corpus so), read
// from `path`; anything else drives the generator.
inline std::string exercise_model(const uint8_t* data, std::size_t size, const std::filesystem::path& path)
{
    ByteSource in(data, size);
    json description;
    std::unique_ptr<nam::DSP> model;
    try {
        if (size > 0 && data[0] == '{') {
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
            model = nam::load_model(path);
            description = "(the input file)";
        } else {
            ModelGenerator generator(in);
            description = generator.model();
            generator.edit(description);
            model = nam::load_model_from_json(description);
        }
    } catch (const std::exception&) {
        return {};  // refused with an error, as it should be
    }
    const double rate = in.from(std::vector<double> {48000.0, 44100.0, 96000.0, 22050.0});
    const int resets = 1 + in.pick(3);
    std::string stage;
    try {
        for (int r = 0; r < resets; ++r) {
            const int block = in.from(std::vector<int> {1, 0, 2, 3, 7, 16, 33, 64});
            // A prewarm of a million samples one frame at a time only costs time.
            const bool affordable = model->PrewarmSamples() / std::max(block, 1) < 20000;
            model->SetPrewarmOnReset(affordable && in.flag());
            stage = "Reset(" + std::to_string(rate) + ", " + std::to_string(block) + ")";
            model->Reset(rate, block);
            const int prepared = model->GetMaxBufferSize();
            std::vector<std::vector<float>> inputs(static_cast<std::size_t>(model->NumInputChannels()),
                                                   std::vector<float>(static_cast<std::size_t>(std::max(prepared, 1))));
            std::vector<std::vector<float>> outputs(
                static_cast<std::size_t>(model->NumOutputChannels()),
                std::vector<float>(static_cast<std::size_t>(std::max(prepared, 1))));
            std::vector<const float*> in_pointers;
            std::vector<float*> out_pointers;
            for (auto& channel : inputs) {
                for (float& sample : channel)
                    sample = in.weight();
                in_pointers.push_back(channel.data());
            }
            for (auto& channel : outputs)
                out_pointers.push_back(channel.data());
            // Every length up to the prepared one (a sample of them past 64), two blocks each.
            std::vector<int> lengths;
            for (int n = 1; n <= std::min(prepared, 64); ++n)
                lengths.push_back(n);
            for (int n : {100, 1000, prepared})
                if (n > 64 && n <= prepared)
                    lengths.push_back(n);
            auto* slimmable = dynamic_cast<nam::SlimmableModel*>(model.get());
            for (int n : lengths) {
                if (slimmable && in.rarely(8))
                    slimmable->SetSlimmableSize(in.byte() / 200.0 - 0.1);
                stage = "process(" + std::to_string(n) + ") after Reset with " + std::to_string(block);
                model->process(in_pointers.data(), out_pointers.data(), n);
                model->process(in_pointers.data(), out_pointers.data(), n);
            }
        }
    } catch (const std::exception& error) {
        return stage + " threw: " + error.what() + "\nmodel: " + description.dump().substr(0, 4000);
    }
    return {};
}

}  // namespace vantrel::fuzz
