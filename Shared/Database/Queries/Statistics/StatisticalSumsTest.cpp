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

// What the bins can hold: a value's fourth power over a day of every
// computer id; the values of the reports that lost whole files before are
// past it, the ordinary ones and those up to 2.6e73 in size within.
TEST(StatisticalSumsTest, OnlySumsTheBinsCanHoldFitThem) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        bool fits;
    };
    const Case cases[] = {{0, true},       {-2.5, true},      {1e-320, true}, {1e70, true},
                          {-2.6e73, true}, {2.7e73, false},   {1e77, false},  {-1e100, false},
                          {1e308, false},  {-1.7e308, false}, {inf, false},   {-inf, false}};
    for (const Case& c : cases)
        EXPECT_EQ(StatisticalSums::FromValue(c.value).FitTheStatisticalBins(), c.fits) << c.value;
    EXPECT_TRUE(StatisticalSums::Empty().FitTheStatisticalBins());
    EXPECT_TRUE(StatisticalSums::Failure().FitTheStatisticalBins());
    // Values that fit one by one can pass the bound together.
    StatisticalSums many = StatisticalSums::Empty();
    for (int i = 0; i < 2; ++i) many.Add(StatisticalSums::FromValue(2.6e73));
    EXPECT_FALSE(many.FitTheStatisticalBins());
    StatisticalSums nan = StatisticalSums::FromValue(1);
    nan.sumV_X2 = std::nan("");
    EXPECT_FALSE(nan.FitTheStatisticalBins());
}

}  // namespace
