// Builds, resets and plays models described by fuzzer bytes (see model_generator.h); ASan and
// UBSan catch reads and writes outside buffers and undefined arithmetic, and a model that was
// built but throws while resetting or processing aborts the run.
#include "tests/fuzz/fuzz_input_file.h"
#include "tests/fuzz/model_exercise.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // Partially supported versions warn on standard error; keep the fuzzer's output readable.
    static std::ostringstream discarded;
    static const bool silenced = (std::cerr.rdbuf(discarded.rdbuf()), true);
    (void) silenced;
    discarded.str({});

    const std::string problem =
        vantrel::fuzz::exercise_model(data, size, vantrel::fuzz::write_input(nullptr, 0, ".nam"));
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
