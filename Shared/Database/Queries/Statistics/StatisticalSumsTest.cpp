#include "Database/Queries/Statistics/StatisticalSums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(StatisticalSumsTest, FromValue) {
    const StatisticalSums zero = StatisticalSums::FromValue(0);
    EXPECT_EQ(zero.sumV_1, 1);
    EXPECT_EQ(zero.sumV_XIsNonZero, 0);
    EXPECT_EQ(zero.sumV_LnAbsX, 0);
    const StatisticalSums minusTwo = StatisticalSums::FromValue(-2);
    EXPECT_DOUBLE_EQ(minusTwo.sumV_LnAbsX, std::log(2.0));
    EXPECT_EQ(minusTwo.sumV_X3, -8);
    EXPECT_EQ(minusTwo.sumV_X4, 16);
    const StatisticalSums nan = StatisticalSums::FromValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(nan.success, 1);
    EXPECT_EQ(nan.sumV_1, 0);
    EXPECT_TRUE(std::isinf(nan.minV_X) && nan.minV_X > 0);
}

TEST(StatisticalSumsTest, AddFoldsAndFailuresStick) {
    StatisticalSums sums = StatisticalSums::Empty();
    sums.Add(StatisticalSums::FromValue(3));
    sums.Add(StatisticalSums::FromValue(-1));
    EXPECT_EQ(sums.sumV_1, 2);
    EXPECT_EQ(sums.sumV_X, 2);
    EXPECT_EQ(sums.minV_X, -1);
    EXPECT_EQ(sums.maxV_X, 3);

    sums.Add(StatisticalSums::Failure());
    EXPECT_EQ(sums.success, 0);
    EXPECT_EQ(sums.sumV_1, 0);
    sums.Add(StatisticalSums::FromValue(5));
    EXPECT_EQ(sums.success, 0);
    EXPECT_EQ(sums.sumV_1, 0);
}

}  // namespace
