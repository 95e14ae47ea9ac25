// Checks that the allocation counter sees the allocations and frees the audio-thread tests rely on it to see.
#include "tests/support/allocation_counter.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <memory>
#include <vector>

TEST(AllocationCounter, SeesNewDeleteMallocAndEigenButNotStackWork)
{
    VANTREL_SKIP_WITHOUT_ALLOCATION_COUNTING();
    vantrel::test::AllocationCounter counter;
    float stack_values[16] = {};
    stack_values[3] = 1.0f;
    EXPECT_EQ(counter.count(), 0u);

    auto owned = std::make_unique<std::vector<float>>(1000, stack_values[3]);
    EXPECT_GE(counter.count(), 2u);

    const auto before_eigen = counter.count();
    Eigen::MatrixXf matrix(64, 64);
    matrix.setZero();
    EXPECT_EQ(counter.count(), before_eigen + 1);

    EXPECT_EQ(counter.freeCount(), 0u);
    owned.reset();
    EXPECT_EQ(counter.freeCount(), 2u);
    matrix.resize(0, 0);
    EXPECT_EQ(counter.freeCount(), 3u);
}
