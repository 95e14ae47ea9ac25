#pragma once
// The fixed layer array of the A2 WaveNet layout, shared by its recogniser and its fast model.
#include <array>

namespace nam::wavenet {

inline constexpr int kA2LayerCount = 23;
inline constexpr std::array<int, kA2LayerCount> kA2KernelSizes {6, 6, 6,  6,  6, 6, 6, 6, 6, 6, 6, 6,
                                                                6, 6, 15, 15, 6, 6, 6, 6, 6, 6, 6};
inline constexpr std::array<int, kA2LayerCount> kA2Dilations {1,   3,   7, 17, 41, 101, 239, 1,  3,  7,   17, 41,
                                                              101, 239, 1, 13, 1,  3,   7,   17, 41, 101, 239};

}  // namespace nam::wavenet
