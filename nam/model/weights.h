#pragma once
// The flat weight list of a model file, consumed block by block in file order.
#include <vector>

namespace nam {

// Each block's set_weights_ reads exactly its own weight count and leaves the
// iterator just past them, so the next block continues where it stopped.
using WeightsIterator = std::vector<float>::iterator;

}  // namespace nam
