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
    float stackValues[16] = {};
    stackValues[3] = 1.0f;
    EXPECT_EQ(counter.count(), 0u);

    auto owned = std::make_unique<std::vector<float>>(1000, stackValues[3]);
    EXPECT_GE(counter.count(), 2u);

    const auto beforeEigen = counter.count();
    Eigen::MatrixXf matrix(64, 64);
    matrix.setZero();
    EXPECT_EQ(counter.count(), beforeEigen + 1);

    EXPECT_EQ(counter.freeCount(), 0u);
    owned.reset();
    EXPECT_EQ(counter.freeCount(), 2u);
    matrix.resize(0, 0);
    EXPECT_EQ(counter.freeCount(), 3u);
}
