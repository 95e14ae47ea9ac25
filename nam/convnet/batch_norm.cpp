/*
 * Folds a batch norm into a per-channel y = scale * x + loc at load time, so apply() does one
 * multiply and one add per value.
 */
#include "nam/convnet/batch_norm.h"

#include <cmath>

namespace nam::convnet {

BatchNorm::BatchNorm(int channels, WeightsIterator& weights)
{
    Eigen::VectorXf mean(channels), variance(channels), weight(channels), bias(channels);
    for (Eigen::VectorXf* values : {&mean, &variance, &weight, &bias})
        for (int c = 0; c < channels; ++c)
            (*values)(c) = *weights++;
    const float epsilon = *weights++;
    scale.resize(channels);
    for (int c = 0; c < channels; ++c)
        scale(c) = weight(c) / static_cast<float>(std::sqrt(static_cast<double>(epsilon + variance(c))));
    // With loc = bias - scale * mean, the expression scale * x + loc equals scale * (x - mean) +
    // bias.
    loc = bias - scale.cwiseProduct(mean);
}

void BatchNorm::apply(Eigen::Block<Eigen::MatrixXf, -1, -1, true> columns) const
{
    columns = (columns.array().colwise() * scale.array()).colwise() + loc.array();
}

}  // namespace nam::convnet
