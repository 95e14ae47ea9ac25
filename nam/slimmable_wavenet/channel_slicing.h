#pragma once
// Cutting a narrower WaveNet out of a full one by keeping the leading rows and columns of every
// weight matrix. Runs off the audio thread; allocates.
#include <vector>

#include "nam/wavenet/params.h"

namespace nam::slimmable_wavenet {

// Parameters of the model with channels[p] residual channels in array p; neighbouring arrays'
// input and head sizes follow, and an array with a layer 1x1 keeps its bottleneck ratio (at least 1).
std::vector<wavenet::LayerArrayParams> slice_params(const std::vector<wavenet::LayerArrayParams>& full,
                                                    const std::vector<int>& channels);

// The weights of the sliced model, taken from the full model's weights in file order; the final
// head_scale is copied. Both parameter lists describe the same arrays and layers.
std::vector<float> slice_weights(const std::vector<wavenet::LayerArrayParams>& full,
                                 const std::vector<wavenet::LayerArrayParams>& sliced,
                                 const std::vector<float>& weights);

}  // namespace nam::slimmable_wavenet
