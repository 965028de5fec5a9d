#include "Database/Queries/History/StatisticalBins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

ServerStatisticalBin Bin(std::int32_t server, double start, double end, double sum, double minimumOfSums) {
    ServerStatisticalBin bin{server, start, end, StatisticalBin::MakeEmpty()};
    bin.Bin.Values[1] = sum;
    bin.Bin.Values[22] = sum;
    bin.Bin.Values[26] = minimumOfSums;
    bin.Bin.Values[27] = minimumOfSums;
    return bin;
}

TEST(StatisticalBinsTest, EmptyBinsAndCombinationRules) {
    const StatisticalBin empty = StatisticalBin::MakeEmpty();
    EXPECT_EQ(empty.Values[0], 0);
    EXPECT_EQ(empty.Values[22], std::numeric_limits<double>::infinity());
    EXPECT_EQ(empty.Values[23], -std::numeric_limits<double>::infinity());
    EXPECT_EQ(empty.Values[26], 0);

    StatisticalBin a = StatisticalBin::MakeEmpty();
    a.Values[5] = 2;
    a.Values[22] = 4;
    a.Values[26] = 3;
    a.Values[27] = 3;
    StatisticalBin b = a;
    b.Values[22] = std::nan("");
    b.Values[26] = 1;
    b.Values[27] = 5;
    StatisticalBin time = a;
    time.CombineAcrossTime(b);
    EXPECT_EQ(time.Values[5], 4);
    EXPECT_EQ(time.Values[22], 4) << "a NaN never replaces a value";
    EXPECT_EQ(time.Values[26], 1);
    EXPECT_EQ(time.Values[27], 5);
    StatisticalBin servers = a;
    servers.CombineAcrossServers(b);
    EXPECT_EQ(servers.Values[26], 4) << "extremes over time of sums add across servers";
    EXPECT_EQ(servers.Values[27], 8);
}

TEST(StatisticalBinsTest, ServersOfOneSpanAreSummed) {
    std::vector<ServerStatisticalBin> bins = {Bin(1, 0, 10, 2, 5), Bin(2, 0, 10, 3, 7)};
    std::vector<TimedStatisticalBin> merged;
    MergeStatisticalBins(bins, merged);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].Bin.Values[1], 5);
    EXPECT_EQ(merged[0].Bin.Values[26], 12);
    EXPECT_EQ(merged[0].Bin.Values[27], 12);
}

TEST(StatisticalBinsTest, NarrowBinsOfOneServerCombineAcrossTimeFirst) {
    std::vector<ServerStatisticalBin> bins = {Bin(2, 3, 6, 1, 4), Bin(1, 0, 9, 10, 100), Bin(2, 0, 3, 1, 2),
                                              Bin(2, 6, 9, 1, 9)};
    std::vector<TimedStatisticalBin> merged;
    MergeStatisticalBins(bins, merged);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].Start, 0);
    EXPECT_EQ(merged[0].End, 9);
    EXPECT_EQ(merged[0].Bin.Values[1], 13);
    EXPECT_EQ(merged[0].Bin.Values[26], 102) << "the least of the three, added into the wide bin";
    EXPECT_EQ(merged[0].Bin.Values[27], 109) << "the greatest of the three";
}

TEST(StatisticalBinsTest, GapsAreFilledWithEmptyBins) {
    std::vector<ServerStatisticalBin> bins = {Bin(1, 30, 40, 1, 1), Bin(1, 0, 10, 1, 1)};
    std::vector<TimedStatisticalBin> merged;
    MergeStatisticalBins(bins, merged);
    ASSERT_EQ(merged.size(), 4u);
    const double starts[] = {0, 10, 20, 30};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(merged[i].Start, starts[i]);
    EXPECT_EQ(merged[1].Bin, StatisticalBin::MakeEmpty());
    EXPECT_EQ(merged[2].End, 30);

    std::vector<ServerStatisticalBin> none;
    MergeStatisticalBins(none, merged);
    EXPECT_EQ(merged.size(), 4u);

    std::vector<ServerStatisticalBin> point = {Bin(1, 5, 5, 1, 1), Bin(1, 20, 30, 1, 1)};
    std::vector<TimedStatisticalBin> pointMerged;
    MergeStatisticalBins(point, pointMerged);
    EXPECT_EQ(pointMerged.size(), 2u) << "a bin without length fills no gap";
}

}  // namespace
