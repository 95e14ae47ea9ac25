#pragma once
// A batch normalisation folded at load time into a per-channel scale and offset:
// y = scale * x + loc. Audio thread: apply() allocates nothing.
#include <Eigen/Dense>

#include "nam/model/weights.h"

namespace nam::convnet {

class BatchNorm {
public:
    BatchNorm() = default;
    // Reads running mean, running variance, weight and bias (`channels` values each), then epsilon.
    BatchNorm(int channels, WeightsIterator& weights);

    static long weight_count(int channels) { return 4L * channels + 1; }

    // In place on whole columns (rows = channels).
    void apply(Eigen::Block<Eigen::MatrixXf, -1, -1, true> columns) const;

    const Eigen::VectorXf& get_scale() const { return scale; }
    const Eigen::VectorXf& get_loc() const { return loc; }

private:
    Eigen::VectorXf scale;
    Eigen::VectorXf loc;
};

}  // namespace nam::convnet
