// Feeds arbitrary bytes through .nam validation and decoding; only the
// engine's documented exceptions may come out.
#include "nam/loading/loader.h"
#include "tests/fuzz/fuzz_input_file.h"

#include <iostream>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // Partially supported versions warn on standard error; keep the fuzzer's output readable.
    static std::ostringstream discarded;
    static const bool silenced = (std::cerr.rdbuf(discarded.rdbuf()), true);
    (void) silenced;
    discarded.str({});

    const auto path = vantrel::fuzz::write_input(data, size, ".nam");
    try {
        const nlohmann::json root = nam::read_model_json(path);
        nam::ModelData model;
        nam::model_data_from_json(root, model);
    } catch (const std::exception&) {
        // Validation, JSON and version errors are the expected outcome for most inputs.
    }
    return 0;
}
