// Checks the activation functions, their config parsing and the shared registry with its switches.
#include "nam/layers/activations.h"
#include "tests/support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace nam::activations;
using nlohmann::json;

// Runs the activation in place through the pointer-and-count overload on a one-element buffer.
// Taking x by value lets the function return the transformed copy and leave the caller's value
// untouched.
float apply_one(Activation& activation, float x)
{
    activation.apply(&x, 1);
    return x;
}

TEST(Activations, WorkedValues)
{
    // As the cases below show, the first two arguments bound the flat middle and the last two set
    // the slopes beyond those bounds. For example, -3 gives -1 + 0.01 * (-3 - (-1)) = -1.02, and 2
    // gives 1 + 0.01 * (2 - 1) = 1.01.
    ActivationLeakyHardTanh leaky_hard_tanh(-1.0f, 1.0f, 0.01f, 0.01f);
    ActivationHardSwish hard_swish;
    ActivationHardTanh hard_tanh;
    ActivationReLU relu;
    ActivationLeakyReLU leaky(0.2f);
    ActivationSoftsign softsign;
    struct Case {
        Activation* activation;
        float x;
        float expected;
    };
    // Worked values: hard-swish gives x(x + 3)/6 inside [-3, 3], so 1 maps to 4/6 and it clamps to
    // 0 and to x outside. LeakyReLU(0.2) maps -2 to -0.4. Softsign gives x/(1 + |x|), so 3 maps to
    // 0.75.
    const Case cases[] = {
        {&leaky_hard_tanh, -3.0f, -1.02f},
        {&leaky_hard_tanh, 2.0f, 1.01f},
        {&leaky_hard_tanh, 0.5f, 0.5f},
        {&hard_swish, -4.0f, 0.0f},
        {&hard_swish, 0.0f, 0.0f},
        {&hard_swish, 4.0f, 4.0f},
        {&hard_swish, 1.0f, 4.0f / 6.0f},
        {&hard_tanh, -2.0f, -1.0f},
        {&hard_tanh, 1.5f, 1.0f},
        {&hard_tanh, 0.25f, 0.25f},
        {&relu, -1.0f, 0.0f},
        {&relu, 2.0f, 2.0f},
        {&leaky, -2.0f, -0.4f},
        {&leaky, 3.0f, 3.0f},
        {&softsign, 3.0f, 0.75f},
        {&softsign, -1.0f, -0.5f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(apply_one(*c.activation, c.x), c.expected, 1e-6) << "x = " << c.x;
    // ReLU is the one activation that turns NaN into 0 rather than passing it on. The NaN test at
    // the end checks this again through the registry.
    EXPECT_EQ(apply_one(relu, std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(Activations, SmoothFunctionsMatchTheirFormulas)
{
    std::vector<float> inputs;
    // The step of 0.013 gives about 1850 samples across [-12, 12]. Float accumulation drifts off
    // exact multiples, but each reference is evaluated at the same float input, so the drift does
    // not matter.
    for (float x = -12.0f; x <= 12.0f; x += 0.013f)
        inputs.push_back(x);
    struct Case {
        const char* name;
        double (*exact)(double);
        double tolerance;
    };
    // The tolerance is scaled by max(1, |exact|), so it is absolute near zero and relative for
    // large outputs. SiLU reaches about 12 here, which allows about 2.4e-5. Fasttanh is an
    // approximation, so it gets the looser 5e-3.
    const Case cases[] = {
        {"Tanh", [](double x) { return std::tanh(x); }, 2e-7},
        {"Sigmoid", [](double x) { return 1.0 / (1.0 + std::exp(-x)); }, 2e-7},
        {"SiLU", [](double x) { return x / (1.0 + std::exp(-x)); }, 2e-6},
        {"Fasttanh", [](double x) { return std::tanh(x); }, 5e-3},
    };
    for (const auto& c : cases) {
        std::vector<float> values = inputs;
        // These are the shared registry instances looked up by name. The data pointer and length
        // form the contiguous overload.
        get_activation(std::string(c.name))->apply(values.data(), static_cast<long>(values.size()));
        for (std::size_t i = 0; i < inputs.size(); ++i)
            ASSERT_NEAR(values[i], c.exact(inputs[i]), c.tolerance * std::max(1.0, std::fabs(c.exact(inputs[i]))))
                << c.name << " at " << inputs[i];
    }
}

TEST(Activations, FastTanhIsOddAndZeroAtZero)
{
    ActivationFastTanh fast_tanh;
    // Exact equality, not a tolerance: odd symmetry and f(0) = 0 must hold bit for bit. 25 lies
    // far into saturation.
    EXPECT_EQ(apply_one(fast_tanh, 0.0f), 0.0f);
    for (float x : {0.1f, 0.7f, 1.3f, 4.0f, 25.0f})
        EXPECT_EQ(apply_one(fast_tanh, -x), -apply_one(fast_tanh, x)) << x;
}

TEST(Activations, PReLUSlopesPerRowOnAMatrixAndCyclingOnContiguousData)
{
    // Two slopes for two rows. In the matrix overload, row r takes slope r.
    ActivationPReLU prelu({0.1f, 0.3f});
    Eigen::MatrixXf matrix = Eigen::MatrixXf::Constant(2, 3, -1.0f);
    prelu.apply(matrix);
    for (int t = 0; t < 3; ++t) {
        EXPECT_FLOAT_EQ(matrix(0, t), -0.1f);
        EXPECT_FLOAT_EQ(matrix(1, t), -0.3f);
    }
    std::vector<float> contiguous(6, -1.0f);
    // The contiguous overload cycles the slopes over the flat buffer by index. With a two-row
    // column-major layout, this lands on the same rows as the matrix overload.
    prelu.apply(contiguous.data(), 6);
    const std::vector<float> expected {-0.1f, -0.3f, -0.1f, -0.3f, -0.1f, -0.3f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(contiguous[i], expected[i]);
}

TEST(Activations, BlockOfSomeRowsTouchesOnlyThoseRows)
{
    Eigen::MatrixXf matrix = Eigen::MatrixXf::Constant(4, 3, -5.0f);
    // A block of rows 1 and 2 out of 4 is not contiguous, since each column jumps by 4. Apply must
    // follow the outer stride, or rows 0 and 3 would be overwritten.
    get_activation(std::string("ReLU"))->apply(matrix.block(1, 0, 2, 3));
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(matrix(0, t), -5.0f);
        EXPECT_EQ(matrix(1, t), 0.0f);
        EXPECT_EQ(matrix(2, t), 0.0f);
        EXPECT_EQ(matrix(3, t), -5.0f);
    }
}

TEST(Activations, LookupTableClampsAndInterpolates)
{
    // Nine points over [-4, 4] give a step of 1, so the samples sit on the integers -4 to 4.
    // Values past either end clamp to f(±4) = 16.
    FastLUTActivation table(-4.0f, 4.0f, 9, [](float x) { return x * x; });
    EXPECT_FLOAT_EQ(table.lookup(10.0f), 16.0f);
    EXPECT_FLOAT_EQ(table.lookup(-10.0f), 16.0f);
    EXPECT_FLOAT_EQ(table.lookup(0.5f), 0.5f);  // halfway between f(0) = 0 and f(1) = 1
    EXPECT_FLOAT_EQ(table.lookup(2.0f), 4.0f);
}

TEST(ActivationConfig, ParsesStringsAndObjects)
{
    EXPECT_EQ(ActivationConfig::from_json("LeakyHardTanh").type, ActivationType::LeakyHardtanh);
    // Both capitalisations name the same type. The rejected "leakyrelu" case below shows that
    // matching is otherwise case-sensitive.
    EXPECT_EQ(ActivationConfig::from_json("LeakyHardtanh").type, ActivationType::LeakyHardtanh);
    EXPECT_EQ(ActivationConfig::from_json("SiLU").type, ActivationType::SiLU);
    // A bare string carries no parameters, so every optional stays empty.
    EXPECT_FALSE(ActivationConfig::from_json("Tanh").negative_slope.has_value());

    const auto leaky = ActivationConfig::from_json(json {{"type", "LeakyReLU"}});
    // An object naming only LeakyReLU still fills in the default slope of 0.01.
    EXPECT_EQ(leaky.negative_slope, 0.01f);
    const auto prelu = ActivationConfig::from_json(json::parse(R"({"type": "PReLU", "negative_slope": 0.2,
                                                                   "negative_slopes": [0.1, 0.3]})"));
    // When both keys are given, the scalar negative_slope is kept and negative_slopes is dropped.
    EXPECT_EQ(prelu.negative_slope, 0.2f);
    EXPECT_FALSE(prelu.negative_slopes.has_value());
    // Only max_val is given, and the JSON integer 2 is read as a float. The other bounds fall back
    // to min -1 and min slope 0.01.
    const auto hard_tanh = ActivationConfig::from_json(json::parse(R"({"type": "LeakyHardTanh", "max_val": 2})"));
    EXPECT_EQ(hard_tanh.min_val, -1.0f);
    EXPECT_EQ(hard_tanh.max_val, 2.0f);
    EXPECT_EQ(hard_tanh.min_slope, 0.01f);
}

TEST(ActivationConfig, RejectsBadConfigsWithTheirMessages)
{
    struct Case {
        json value;
        const char* message;
    };
    // The messages are compared with STREQ, so any change to their wording breaks these cases.
    const Case cases[] = {
        {json(3), "Invalid activation config: expected string or object"},
        {json::array({"Tanh"}), "Invalid activation config: expected string or object"},
        {json("leakyrelu"), "Unknown activation type: leakyrelu"},
        {json("Swish"), "Unknown activation type: Swish"},
        {json {{"type", "Gelu"}}, "Unknown activation type: Gelu"},
    };
    for (const auto& c : cases) {
        try {
            // Reaching ADD_FAILURE means nothing was thrown. An exception of another type escapes
            // the catch and fails the test as well.
            ActivationConfig::from_json(c.value);
            ADD_FAILURE() << c.value.dump() << " accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // The JSON library's own errors pass through.
    EXPECT_THROW(ActivationConfig::from_json(json {{"type", 3}}), json::type_error);
    EXPECT_THROW(ActivationConfig::from_json(json::object()), json::out_of_range);
    EXPECT_THROW(ActivationConfig::from_json(json {{"type", "LeakyReLU"}, {"negative_slope", "x"}}), json::type_error);
}

TEST(ActivationRegistry, SharedInstancesAndNewParameterisedOnes)
{
    const auto named = get_activation(std::string("LeakyReLU"));
    // The string form resolves to the very same shared instance as the name lookup.
    EXPECT_EQ(get_activation(ActivationConfig::from_json("LeakyReLU")), named);
    // The object form carries an explicit default slope, so it builds a fresh instance. It is not
    // the shared one, yet it behaves the same: -1 maps to -0.01.
    const auto custom = get_activation(ActivationConfig::from_json(json {{"type", "LeakyReLU"}}));
    EXPECT_NE(custom, named);
    EXPECT_FLOAT_EQ(apply_one(*custom, -1.0f), -0.01f);

    const auto prelu =
        get_activation(ActivationConfig::from_json(json::parse(R"({"type": "PReLU", "negative_slopes": [0.1, 0.3]})")));
    // A dynamic_cast to a reference throws if the returned object is not a PReLU.
    EXPECT_EQ(dynamic_cast<ActivationPReLU&>(*prelu).get_negative_slopes(), (std::vector<float> {0.1f, 0.3f}));
    const auto default_prelu = get_activation(ActivationConfig::simple(ActivationType::PReLU));
    // A parameterless PReLU config gets a single default slope of 0.01.
    EXPECT_EQ(dynamic_cast<ActivationPReLU&>(*default_prelu).get_negative_slopes(), (std::vector<float> {0.01f}));

    EXPECT_EQ(get_activation(ActivationConfig::simple(ActivationType::SiLU)), get_activation(std::string("SiLU")));
    // An unknown name gives nullptr here, whereas from_json throws for the same name.
    EXPECT_EQ(get_activation(std::string("Gelu")), nullptr);
}

TEST(ActivationRegistry, FastTanhSwitchAffectsOnlyLaterLookups)
{
    // The exact instance is kept before switching so the test can check that the registry restores
    // the very same pointer.
    const auto exact_tanh = get_activation(std::string("Tanh"));
    enable_fast_tanh();
    EXPECT_TRUE(using_fast_tanh);
    // Once fast tanh is enabled, a Tanh config resolves to the shared Fasttanh instance.
    EXPECT_EQ(get_activation(ActivationConfig::simple(ActivationType::Tanh)), get_activation(std::string("Fasttanh")));
    // The switch is process-wide. The test ends in the disabled state so that later lookups of
    // Tanh get the exact function again.
    enable_fast_tanh();  // a second switch keeps the exact one saved
    disable_fast_tanh();
    EXPECT_FALSE(using_fast_tanh);
    EXPECT_EQ(get_activation(std::string("Tanh")), exact_tanh);
}

TEST(ActivationRegistry, LookupTablesReplaceAndRestoreEntries)
{
    const auto exact_sigmoid = get_activation(std::string("Sigmoid"));
    // 1025 points over [-8, 8] give a step of 1/64. Linear interpolation of the sigmoid at that
    // spacing stays within the 1e-4 checked below.
    enable_lut("Sigmoid", -8.0f, 8.0f, 1025);
    const auto table = get_activation(std::string("Sigmoid"));
    ASSERT_NE(dynamic_cast<FastLUTActivation*>(table.get()), nullptr);
    EXPECT_NEAR(apply_one(*table, 0.3f), 1.0 / (1.0 + std::exp(-0.3)), 1e-4);
    // Disabling puts the saved exact pointer back in the registry. The table object stays alive
    // through the shared pointer held in table.
    disable_lut("Sigmoid");
    EXPECT_EQ(get_activation(std::string("Sigmoid")), exact_sigmoid);
    // The table object lives on with whoever still holds it, clamped at its range.
    EXPECT_NEAR(apply_one(*table, 100.0f), 1.0 / (1.0 + std::exp(-8.0)), 1e-6);

    // Disabling a table that was never enabled keeps the exact function.
    const auto exact_silu = get_activation(std::string("SiLU"));
    disable_lut("SiLU");
    EXPECT_EQ(get_activation(std::string("SiLU")), exact_silu);

    const auto relu = get_activation(std::string("ReLU"));
    try {
        enable_lut("ReLU", -1.0f, 1.0f, 16);
        ADD_FAILURE() << "table enabled for ReLU";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Tried to enable LUT for a function other than Tanh, Sigmoid, or SiLU");
    }
    try {
        disable_lut("ReLU");
        ADD_FAILURE() << "table disabled for ReLU";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Tried to disable LUT for a function other than Tanh, Sigmoid, or SiLU");
    }
    EXPECT_EQ(get_activation(std::string("ReLU")), relu);
}

TEST(Activations, ApplyAllocatesNothing)
{
    // The test is skipped where allocation counting is unavailable.
    VANTREL_SKIP_WITHOUT_ALLOCATION_COUNTING();
    Eigen::MatrixXf signal = Eigen::MatrixXf::Random(16, 512);
    std::vector<Activation::Ptr> all;
    // The registry lookups come before the counter exists, so any allocations they make are not
    // counted.
    for (const char* name : {"Tanh", "Hardtanh", "Fasttanh", "ReLU", "LeakyReLU", "PReLU", "Sigmoid", "SiLU",
                             "Hardswish", "LeakyHardtanh", "Softsign"})
        all.push_back(get_activation(std::string(name)));
    // Every activation is applied three times: to the full matrix, to a contiguous column slice
    // and to a strided block. That covers each view shape. Stacking activations on one signal
    // changes its values, but only allocations and frees are checked.
    vantrel::test::AllocationCounter counter;
    for (const auto& activation : all) {
        activation->apply(signal);
        activation->apply(signal.leftCols(100));
        activation->apply(signal.block(2, 0, 8, 64));
    }
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(counter.freeCount(), 0u);
}

// The table index was a float-to-integer cast, undefined for NaN and for an empty range
// (infinite step).
TEST(Activations, LookupTableHandlesNaNAndRefusesEmptyRanges)
{
    FastLUTActivation table(-4.0f, 4.0f, 9, [](float x) { return x * x; });
    // NaN comes back as NaN instead of being turned into a table index. Both infinities clamp to
    // the end value f(±4) = 16.
    EXPECT_TRUE(std::isnan(table.lookup(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_FLOAT_EQ(table.lookup(std::numeric_limits<float>::infinity()), 16.0f);
    EXPECT_FLOAT_EQ(table.lookup(-std::numeric_limits<float>::infinity()), 16.0f);
    // Rejected ranges: equal bounds, reversed bounds, an infinite upper bound and a NaN lower
    // bound. Each one throws invalid_argument with the same message.
    for (const auto& range :
         {std::pair {1.0f, 1.0f}, std::pair {2.0f, -2.0f}, std::pair {0.0f, std::numeric_limits<float>::infinity()},
          std::pair {std::numeric_limits<float>::quiet_NaN(), 1.0f}}) {
        try {
            FastLUTActivation bad(range.first, range.second, 9, [](float x) { return x; });
            ADD_FAILURE() << range.first << " " << range.second;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "A lookup table needs a finite range with min_x below max_x");
        }
    }
}

// PReLU keeps one slope per row on every kind of block, also contiguous columns.
TEST(Activations, PReLUSlopesPerRowOnColumnBlocks)
{
    ActivationPReLU prelu({0.1f, 0.2f, 0.3f});
    Eigen::MatrixXf matrix = Eigen::MatrixXf::Constant(3, 4, -1.0f);
    // leftCols(3) of a 3x4 matrix is contiguous. Row r gets slope 0.1(r + 1), and column 3 stays
    // at -1.
    prelu.apply(matrix.leftCols(3));
    for (int t = 0; t < 3; ++t)
        for (int r = 0; r < 3; ++r)
            EXPECT_FLOAT_EQ(matrix(r, t), -0.1f * static_cast<float>(r + 1)) << r << " " << t;
    EXPECT_EQ(matrix(0, 3), -1.0f);
    Eigen::MatrixXf two = Eigen::MatrixXf::Constant(2, 3, -1.0f);
    prelu.apply(two.leftCols(3));  // fewer rows than slopes: row r still takes slope r
    for (int t = 0; t < 3; ++t) {
        EXPECT_FLOAT_EQ(two(0, t), -0.1f);
        EXPECT_FLOAT_EQ(two(1, t), -0.2f);
    }
}
// NaN (a model whose weights blow up produces it) passes through every activation as NaN, except
// ReLU's documented 0; the vectorised exp once cast NaN to int on the way, which is undefined.
TEST(Activations, NaNPassesThroughWithoutUndefinedBehaviour)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // ReLU is left out here and checked on its own below, because it maps NaN to 0.
    for (const char* name : {"Tanh", "Hardtanh", "Fasttanh", "LeakyReLU", "PReLU", "Sigmoid", "SiLU", "Hardswish",
                             "LeakyHardtanh", "Softsign"})
        EXPECT_TRUE(std::isnan(apply_one(*get_activation(std::string(name)), nan))) << name;
    EXPECT_EQ(apply_one(*get_activation(std::string("ReLU")), nan), 0.0f);
}

}  // namespace
