// Replays the inputs with which the model fuzzer found faults (tests/fuzz/regressions): each must
// now be refused or build, reset and play without an error. Under a sanitizer build these also
// catch the undefined behaviour they first showed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/model_exercise.h"
#include "tests/support/temporary_folder.h"

namespace {

TEST(FuzzRegressions, FoundInputsRunCleanly)
{
    const auto folder = std::filesystem::path(VANTREL_SOURCE_DIR) / "tests" / "fuzz" / "regressions";
    const std::filesystem::path scratch = vantrel::test::makeTemporaryFolder("vantrel-fuzz-regressions");
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(vantrel::fuzz::exercise_model(bytes.data(), bytes.size(), scratch / "model.nam"), "")
            << entry.path().filename();
        ++replayed;
    }
    std::filesystem::remove_all(scratch);
    EXPECT_GT(replayed, 0);
}

}  // namespace
