/*
 * Checks the history queries on rows written to a test database. The bin test covers the path from
 * the table through the reading of extreme and NULL values to the merged series, including the
 * empty bins put into a gap.
 */
#include "Database/Queries/History/HistoryQueries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Database/Queries/TestSupport/QueryTestSupport.h"
#include "Sharewell/Time/ZonedTime.h"

namespace {

// The members not set here keep their zero defaults, so this is a full hour in UTC.
ZonedTime UTCTime(int year, int month, int day, int hour) {
    ZonedTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    return time;
}

class HistoryQueriesTest : public QueryDatabaseTest {
protected:
    // Inserts one bin of property 7, 20, 1 for the given server. All statistics get `value` except
    // MaxT_MaxC_MaxV_X, which gets `maximum`, so one test can follow a sum and a maximum
    // separately. Both are passed as text and go into the statement digit for digit, which matters
    // for the largest double.
    void AddBin(int server, double start, double duration, const std::string& value, const std::string& maximum) {
        std::string columns = "SiteID, AnalysisID, PropertyID, OriginServerID, StartTime, Duration";
        std::string values =
            "7, 20, 1, " + std::to_string(server) + ", " + std::to_string(start) + ", " + std::to_string(duration);
        // The insert names its columns, so the order of this list is free, unlike that of the
        // select list in the query.
        for (const char* column : {"IntegralT_SumC_SampleRate",
                                   "IntegralT_SumC_1",
                                   "IntegralT_SumC_SampleInterval",
                                   "IntegralT_SumC_T",
                                   "IntegralT_SumC_T2",
                                   "IntegralT_SumC_Success",
                                   "IntegralT_SumC_SumV_1",
                                   "IntegralT_SumC_SumV_X",
                                   "IntegralT_SumC_SumV_X2",
                                   "IntegralT_SumC_SumV_X3",
                                   "IntegralT_SumC_SumV_X4",
                                   "IntegralT_SumC_SumV_T",
                                   "IntegralT_SumC_SumV_T2",
                                   "IntegralT_SumC_SumV_TX",
                                   "IntegralT_SumC_SumV_XIsNonZero",
                                   "IntegralT_SumC_SumV_LnAbsX",
                                   "IntegralT_SumC_SumV_Ln2AbsX",
                                   "IntegralT_SumC_SumV_Ln3AbsX",
                                   "IntegralT_SumC_SumV_Ln4AbsX",
                                   "IntegralT_SumC_SumV_TXIsNonZero",
                                   "IntegralT_SumC_SumV_T2XIsNonZero",
                                   "IntegralT_SumC_SumV_TLnAbsX",
                                   "MinT_MinC_MinV_X",
                                   "MaxT_MaxC_MaxV_X",
                                   "MinT_MinC_SumV_X",
                                   "MaxT_MaxC_SumV_X",
                                   "MinT_SumC_SumV_X",
                                   "MaxT_SumC_SumV_X"}) {
            columns += std::string(", ") + column;
            values += ", " + (std::string(column) == "MaxT_MaxC_MaxV_X" ? maximum : value);
        }
        Execute("insert into STATISTICAL_BINS (" + columns + ") values (" + values + ")");
    }
};

TEST_F(HistoryQueriesTest, CountsByTime) {
    Execute(
        "insert into HISTORICAL_COMPUTER_COUNTS (ComputerCount, Time) values (5, '2024-01-01'), "
        "(6, '2024-01-02')");
    Execute(
        "insert into HISTORICAL_PATCHEL_COUNTS (RelevantPatchels, Time, Severity) values "
        "(3, '2024-01-01', 'Critical'), (4, '2024-01-01', NULL), (5, '2024-01-02', 'Low')");
    std::map<Instant, std::uint32_t> computers;
    FetchHistoricalComputerCounts(Handle(), computers);
    ASSERT_EQ(computers.size(), 2u);
    EXPECT_EQ(computers.begin()->second, 5u);
    EXPECT_EQ(computers.begin()->first, Instant::FromZonedTime(UTCTime(2024, 1, 1, 0)));
    std::map<Instant, HistoricalPatchelCount> patchels;
    FetchHistoricalPatchelCounts(Handle(), patchels);
    ASSERT_EQ(patchels.size(), 2u);
    // Both rows of the first day share one entry, and the NULL severity is found under the empty
    // string, which sorts before "Critical".
    EXPECT_EQ(patchels.begin()->second.Counts, (std::map<std::string, std::int32_t>{{"", 4}, {"Critical", 3}}));
}

TEST_F(HistoryQueriesTest, BinsOfServersMergeAndNullsCountAsAbsent) {
    // Servers 1 and 2 cover the same span from 0 to 10, so their bins become one. The next bin
    // starts at 30, and the gap is filled with empty bins of the same length, 10 to 20 and 20 to
    // 30, which makes four entries.
    AddBin(1, 0, 10, "2", "1.7976931348623157e308");
    AddBin(2, 0, 10, "3", "4");
    AddBin(1, 30, 10, "1", "1");
    std::vector<TimedStatisticalBin> series;
    FetchStatisticalBins(Handle(), RetrievedPropertyID{7, 20, 1}, series);
    ASSERT_EQ(series.size(), 4u);
    // Index 1 is a sum, so the values of the two servers add up: 2 + 3 = 5.
    EXPECT_EQ(series[0].Bin.Values[1], 5);
    // Index 23 is a maximum. The largest finite double was read as infinity, and the 4 of server 2
    // does not replace it.
    EXPECT_EQ(series[0].Bin.Values[23], std::numeric_limits<double>::infinity());
    EXPECT_EQ(series[1].Bin, StatisticalBin::MakeEmpty());

    // A NULL statistic does not fail the whole fetch: it is absent.
    Execute("alter table STATISTICAL_BINS alter column IntegralT_SumC_1 drop not null");
    Execute("update STATISTICAL_BINS set IntegralT_SumC_1 = NULL where OriginServerID = 2");
    // The fetch appends, so without clearing, the four entries of the first read would still be in
    // front.
    series.clear();
    FetchStatisticalBins(Handle(), RetrievedPropertyID{7, 20, 1}, series);
    ASSERT_EQ(series.size(), 4u);
    // The NULL of server 2 reads as 0, the empty value of a sum, so 2 + 0 = 2 remains.
    EXPECT_EQ(series[0].Bin.Values[1], 2);

    series.clear();
    // No row has property 9. Empty bins are put only between existing bins, so the series stays
    // empty.
    FetchStatisticalBins(Handle(), RetrievedPropertyID{7, 20, 9}, series);
    EXPECT_TRUE(series.empty());
}

}  // namespace
