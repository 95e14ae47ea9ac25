#pragma once
// Walks a model's flat weight list block by block and reports a list that is
// too short or too long with the model's weight-mismatch messages.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "nam/model/weights.h"

namespace nam::wavenet {

class WeightCursor {
public:
    explicit WeightCursor(std::vector<float>& weights_)
        : position(weights_.begin()),
          end(weights_.end()),
          provided(weights_.size())
    { }

    // Hands the block its weights after checking that enough are left, so no
    // block ever reads past the list. Returns where the block's weights start.
    template <typename Block> const float* read(Block& block)
    {
        require(static_cast<std::size_t>(block.get_num_weights()));
        const float* first = &*position;
        block.set_weights_(position);
        return first;
    }

    float next()
    {
        require(1);
        return *position++;
    }

    // Call once every block has its weights.
    void expect_end() const
    {
        if (position != end)
            throw std::runtime_error("Weight mismatch: assigned " + std::to_string(provided - remaining()) +
                                     " weights, but " + std::to_string(provided) + " were provided.");
    }

private:
    std::size_t remaining() const { return static_cast<std::size_t>(end - position); }
    void require(std::size_t count) const
    {
        if (remaining() < count)
            throw std::runtime_error("Weight mismatch: provided " + std::to_string(provided) +
                                     " weights, but the model expects more.");
    }

    WeightsIterator position;
    WeightsIterator end;
    std::size_t provided;
};

}  // namespace nam::wavenet
