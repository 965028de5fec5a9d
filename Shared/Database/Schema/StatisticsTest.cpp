/*
 * Exercises the SQL functions that turn timed samples into integrals per time bin and fold old
 * fine bins into hourly ones. The fixture writes a fresh schema and an identity row for server 0;
 * AddSample then feeds statistics_addSample, and the tests read STATISTICAL_SAMPLES and
 * STATISTICAL_BINS back as text. Both tables keep state between calls, so the steps inside a test
 * build on one another and cannot be reordered.
 */
#include <gtest/gtest.h>

#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/SchemaTestSupport.h"

namespace {

class DatabaseSchemaStatisticsTest : public SchemaDatabaseTest {
protected:
    void SetUp() override {
        SchemaDatabaseTest::SetUp();
        WriteFreshSchema();
        SetDatabaseVersionAndServerID(*connection_, "Viravoziri 1.97", 0);
    }
    // A sample of value x (one result) at a time.
    void AddSample(int computer, long long report, double time, double x, int starting = 0) {
        Execute("select statistics_addSample(1, 2, 3, " + std::to_string(computer) + ", " + std::to_string(report) +
                ", " + std::to_string(starting) + "::smallint, " + std::to_string(time) + ", 1, 1, " +
                std::to_string(x) + ", 0, 0, 0, 1, 0, 0, 0, 0, " + std::to_string(x) + ", " + std::to_string(x) +
                ", 1e300, -1e300)");
    }
    std::string Rows(const std::string& sql) {
        std::string all;
        // No separator is written while the text is still empty, so a leading empty row and no row
        // at all read the same. Row order is the query's own, so queries for several rows need an
        // "order by".
        for (const auto& row : QueryColumn(sql)) all += (all.empty() ? "" : ";") + row;
        return all;
    }
};

TEST_F(DatabaseSchemaStatisticsTest, FloorTime) {
    EXPECT_EQ(QueryText("select statistics_floorTime(7250, 300)"), "7200");
    // With a width of 3600 the expected results are multiples of 86400, not of 3600: 7250 gives 0
    // here, while a width of 300 gives 24 * 300 = 7200 above.
    EXPECT_EQ(QueryText("select statistics_floorTime(7250, 3600)"), "0");
    EXPECT_EQ(QueryText("select statistics_floorTime(90000.7, 3600)"), "86400");
}

TEST_F(DatabaseSchemaStatisticsTest, SamplesCreditTheBinsTheyOverlap) {
    AddSample(100, 1, 1000, 10);
    EXPECT_EQ(QueryText("select count(*) from STATISTICAL_BINS"), "0");
    EXPECT_EQ(QueryText("select Time || '/' || SumV_X || '/' || Min_5min_SumV_X from STATISTICAL_SAMPLES"),
              "1000/10/10");
    // The same or an earlier time is ignored.
    AddSample(100, 2, 1000, 99);
    EXPECT_EQ(QueryText("select SumV_X from STATISTICAL_SAMPLES"), "10");

    // 1000 to 1600: bins 900, 1200 and 1500; the halves meet at 1300.
    AddSample(100, 3, 1600, 20);
    // Each half of the interval takes the value of its nearer sample. Bin 900 gets 200 s * 10 =
    // 2000; bin 1200 gets 100 s * 10 + 200 s * 20 = 5000; bin 1500 gets 100 s * 20 = 2000.
    EXPECT_EQ(Rows("select StartTime || ':' || IntegralT_SumC_1 || ':' || IntegralT_SumC_SumV_X from STATISTICAL_BINS "
                   "order by StartTime"),
              "900:200:2000;1200:300:5000;1500:100:2000");
    EXPECT_EQ(Rows("select MinT_MinC_SumV_X || '/' || MaxT_MaxC_SumV_X from STATISTICAL_BINS where StartTime = 1200"),
              "10/20");
    EXPECT_EQ(QueryText("select Time || '/' || SumV_X || '/' || ReportNumber from STATISTICAL_SAMPLES"), "1600/20/3");

    // Extending repeats the last sample.
    Execute("select statistics_extendSample(1, 2, 3, 100, 4, 1700, 1e300, -1e300)");
    // The 100 s from 1600 to 1700 still lie in bin 1500 and add 100 * 20 = 2000 to the 2000
    // already there.
    EXPECT_EQ(QueryText("select IntegralT_SumC_SumV_X from STATISTICAL_BINS where StartTime = 1500"), "4000");
    EXPECT_EQ(QueryText("select Time from STATISTICAL_SAMPLES"), "1700");
}

TEST_F(DatabaseSchemaStatisticsTest, ABrokenReportSequenceRestartsTheSampleWithSeveralServers) {
    Execute("select update_replication_servers(0::smallint, 'a', 'http://a', 60)");
    Execute("select update_replication_servers(1::smallint, 'b', 'http://b', 60)");
    AddSample(100, 1, 1000, 10);
    AddSample(100, 5, 1600, 20);
    // Report 5 does not follow report 1, so the time from 1000 to 1600 is credited to no bin; the
    // new sample just replaces the old one as the starting point.
    EXPECT_EQ(QueryText("select count(*) from STATISTICAL_BINS"), "0");
    EXPECT_EQ(QueryText("select Time || '/' || ReportNumber from STATISTICAL_SAMPLES"), "1600/5");
    AddSample(100, 6, 1700, 20);
    EXPECT_NE(QueryText("select count(*) from STATISTICAL_BINS"), "0");
}

TEST_F(DatabaseSchemaStatisticsTest, OldFineBinsAreFoldedIntoCoarseOnes) {
    Execute("select statistics_ensureBinsExist(1, 2, 3, 300, 0, 2049 * 300, 1e300, -1e300)");
    Execute("select statistics_ensureBinsExist(5, 2, 3, 300, 0, 2048 * 300, 1e300, -1e300)");
    // Every bin weighs 1, so a folded bin's total tells how many fine bins went into it.
    Execute("update STATISTICAL_BINS set IntegralT_SumC_1 = 1");
    Execute("select statistics_timewiseAggregateBins()");
    // With 2049 bins the cut falls in the first hour (at 0): nothing lies
    // before it yet. A group of exactly 2048 bins is left alone.
    EXPECT_EQ(QueryText("select count(*) from STATISTICAL_BINS where SiteID = 5"), "2048");
    EXPECT_EQ(QueryText("select count(*) from STATISTICAL_BINS where SiteID = 1"), "2049");
    // Eleven more bins move the cut to the end of the first hour.
    Execute("select statistics_ensureBinsExist(1, 2, 3, 300, 2049 * 300, 2060 * 300, 1e300, -1e300)");
    Execute("update STATISTICAL_BINS set IntegralT_SumC_1 = 1 where Duration = 300");
    Execute("select statistics_timewiseAggregateBins()");
    // 2060 - 2048 = 12 bins lie before the cut, and 12 * 300 s is exactly one hour, so one coarse
    // bin with a total of 12 appears.
    EXPECT_EQ(Rows("select StartTime || ':' || Duration || ':' || IntegralT_SumC_1 from STATISTICAL_BINS where "
                   "SiteID = 1 and Duration = 3600"),
              "0:3600:12");
    EXPECT_EQ(QueryText("select min(StartTime) from STATISTICAL_BINS where SiteID = 1 and Duration = 300"), "3600");
}

}  // namespace
