#pragma once
// Both parsers read from a path, so each fuzz input is written to a scratch
// file first (in memory-backed /dev/shm when the machine has it).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace vantrel::fuzz {

inline std::filesystem::path write_input(const uint8_t* data, std::size_t size, const std::string& extension)
{
    static const std::filesystem::path folder = std::filesystem::exists("/dev/shm")
                                                    ? std::filesystem::path("/dev/shm")
                                                    : std::filesystem::temp_directory_path();
    static const std::filesystem::path path = folder / ("vantrel-fuzz-" + std::to_string(::getpid()) + extension);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

}  // namespace vantrel::fuzz
