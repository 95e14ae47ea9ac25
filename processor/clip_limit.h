#pragma once
// Highest magnitude a sample may leave any stage of the chain with: the level-adjusted input
// is clipped to it before the model, and every output after the chain.

namespace ZelvoDSP {

inline constexpr float clipLimit = 2.0f;

}  // namespace ZelvoDSP
