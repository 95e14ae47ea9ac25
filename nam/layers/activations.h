#pragma once
// Element-wise nonlinearities applied in place to model signals, the record
// that names one in a model's config, and the process-wide registry of shared
// instances. Signals are float matrices, rows = channels, columns = frames,
// column-major.
// Audio thread: apply() allocates nothing and only reads the activation's own
// parameters, so one object may be applied by several threads at once.
// Message thread: the registry and its switches (enable_lut, enable_fast_tanh)
// are not locked and must not change while another thread builds a model.
#include <Eigen/Dense>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nam::activations {

class Activation {
public:
    using Ptr = std::shared_ptr<Activation>;

    virtual ~Activation() = default;
    virtual void apply(Eigen::MatrixXf& matrix);
    virtual void apply(Eigen::Block<Eigen::MatrixXf, -1, -1, true> columns);
    // Works on any block, also one whose columns are not adjacent in memory.
    virtual void apply(Eigen::Block<Eigen::MatrixXf> block);
    virtual void apply(float* data, long size) = 0;
    // Whether the result depends on the row (channel) a value is in, not only on the value; such
    // an activation must be applied column by column over the real rows of a signal.
    virtual bool depends_on_row() const { return false; }
};

class ActivationTanh : public Activation {
public:
    using Activation::apply;
    void apply(float* data, long size) override;
};

class ActivationHardTanh : public Activation {
public:
    using Activation::apply;
    void apply(float* data, long size) override;
};

// A rational approximation of tanh, cheaper than the exact one.
class ActivationFastTanh : public Activation {
public:
    using Activation::apply;
    void apply(float* data, long size) override;
};

// max(x, 0); NaN maps to 0.
class ActivationReLU : public Activation {
public:
    using Activation::apply;
    void apply(float* data, long size) override;
};

class ActivationLeakyReLU : public Activation {
public:
    explicit ActivationLeakyReLU(float negative_slope_)
        : negative_slope(negative_slope_)
    { }
    using Activation::apply;
    void apply(float* data, long size) override;
    float get_negative_slope() const { return negative_slope; }

private:
    float negative_slope;
};

// Leaky ReLU with one slope per channel. On a matrix or a block, row r uses slope r
// (r modulo the slope count when there are fewer slopes than rows); on contiguous
// data the slopes repeat, which is per channel on column-major data when there is
// one slope per channel.
class ActivationPReLU : public Activation {
public:
    explicit ActivationPReLU(std::vector<float> negative_slopes_);
    using Activation::apply;
    void apply(Eigen::MatrixXf& matrix) override;
    void apply(Eigen::Block<Eigen::MatrixXf, -1, -1, true> columns) override;
    void apply(Eigen::Block<Eigen::MatrixXf> block) override;
    void apply(float* data, long size) override;
    bool depends_on_row() const override { return negative_slopes.size() > 1; }
    const std::vector<float>& get_negative_slopes() const { return negative_slopes; }

private:
    std::vector<float> negative_slopes;
};

class ActivationSigmoid : public Activation {
public:
    using Activation::apply;
    void apply(float* data, long size) override;
};

// x * sigmoid(x), known to model files as "SiLU".
class ActivationSwish : public Activation {
public:
    using Activation::apply;
    void apply(float* data, long size) override;
};

class ActivationHardSwish : public Activation {
public:
    using Activation::apply;
    void apply(float* data, long size) override;
};

// Identity between min_val and max_val, straight lines of the given slopes outside.
class ActivationLeakyHardTanh : public Activation {
public:
    ActivationLeakyHardTanh(float min_val_, float max_val_, float min_slope_, float max_slope_);
    using Activation::apply;
    void apply(float* data, long size) override;

private:
    float min_val;
    float max_val;
    float min_slope;
    float max_slope;
};

class ActivationSoftsign : public Activation {
public:
    using Activation::apply;
    void apply(float* data, long size) override;
};

// Linear interpolation in a table of a function sampled evenly on [min_x, max_x];
// inputs outside are clamped to the range, NaN stays NaN.
class FastLUTActivation : public Activation {
public:
    // size must be at least 2 and the range finite with min_x < max_x (else std::invalid_argument).
    FastLUTActivation(float min_x_, float max_x_, std::size_t size_, float (*function)(float));
    using Activation::apply;
    void apply(float* data, long size) override;
    float lookup(float x) const;

private:
    float min_x;
    float max_x;
    float step;
    float inv_step;
    uint64_t table_size;
    std::vector<float> table;
};

// Numeric values are part of the model format's vocabulary: keep the order.
enum class ActivationType {
    Tanh,
    Hardtanh,
    Fasttanh,
    ReLU,
    LeakyReLU,
    PReLU,
    Sigmoid,
    SiLU,
    Hardswish,
    LeakyHardtanh,
    Softsign,
};

// An activation as named in a model config: a name string, or an object with
// "type" and the type's optional parameters.
struct ActivationConfig {
    ActivationType type = ActivationType::Tanh;
    std::optional<float> negative_slope;
    std::optional<std::vector<float>> negative_slopes;
    std::optional<float> min_val;
    std::optional<float> max_val;
    std::optional<float> min_slope;
    std::optional<float> max_slope;

    static ActivationConfig from_json(const nlohmann::json& value);
    static ActivationConfig simple(ActivationType type);
};

// Wraps a static instance in a shared pointer that never deletes it.
template <typename T> Activation::Ptr make_singleton_ptr(T& singleton)
{
    return Activation::Ptr(&singleton, [](Activation*) {});
}

// Throws std::runtime_error when a per-channel activation (PReLU with several slopes) has a slope
// count other than the rows it is applied to: "<where>: PReLU has N negative slopes for M channels".
void check_channel_count(const ActivationConfig& config, int rows, const std::string& where);

// Empty when the type or name is unknown. Parameterised types (PReLU,
// LeakyHardtanh, LeakyReLU with a slope) get a new object; the rest share the
// registry's current instance.
Activation::Ptr get_activation(const ActivationConfig& config);
Activation::Ptr get_activation(const std::string& name);

// Swap "Tanh", "Sigmoid" or "SiLU" for a lookup table and back; only models
// built afterwards are affected.
void enable_lut(const std::string& name, float min_x, float max_x, std::size_t size);
void disable_lut(const std::string& name);

// Makes "Tanh" resolve to "Fasttanh" for models built afterwards.
void enable_fast_tanh();
void disable_fast_tanh();

// Whether the fast-tanh switch is on (the LSTM cell reads it).
extern bool using_fast_tanh;

}  // namespace nam::activations
