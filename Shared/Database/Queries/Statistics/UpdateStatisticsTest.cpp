/*
 * Checks the clamping on its own, and then the statistics procedures through a real schema. The
 * plain TEST cases need no database; the fixture's cases write records through the public
 * functions and read the tables back with SQL. Expected bin contents are integrals, a value times
 * the seconds it is credited for within a bin of 300 seconds. The last large case ties
 * FitTheStatisticalBins to what the database accepts in practice.
 */
#include "Database/Queries/Statistics/UpdateStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Database/Interface/ODBCErrors.h"
#include "Database/Queries/Statistics/UpdateStatisticsInternal.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/SchemaTestSupport.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Gives each test a freshly written schema, so row counts and sums over whole tables can be
// compared with absolute numbers.
class UpdateStatisticsTest : public SchemaDatabaseTest {
protected:
    void SetUp() override {
        SchemaDatabaseTest::SetUp();
        WriteFreshSchema();
        SetDatabaseVersionAndServerID(*connection_, "Viravoziri 1.97", 0);
    }

    SQLHDBC Handle() const { return connection_->GetODBCHandle(); }

    // Site, analysis and property are fixed at 1, 2 and 3, so samples with the same computer
    // belong to one series. The higher powers and the logarithm sums stay 0; a test that needs
    // them consistent replaces sums with FromValue.
    static StatisticalSample Sample(std::int32_t computer, std::uint32_t report, double time, double x) {
        StatisticalSample s;
        s.siteID = 1;
        s.analysisID = 2;
        s.propertyID = 3;
        s.computerID = computer;
        s.reportNumber = report;
        s.time = time;
        s.sums.success = 1;
        s.sums.sumV_1 = 1;
        s.sums.sumV_X = x;
        s.sums.sumV_XIsNonZero = 1;
        s.sums.minV_X = x;
        s.sums.maxV_X = x;
        return s;
    }
};

TEST(StatisticsClamp, InfinitiesBecomeTheLargestFiniteDoublesAndFiniteValuesStay) {
    EXPECT_EQ(ClampStatistic(kInfinity), 1.7976931348623157e308);
    EXPECT_EQ(ClampStatistic(-kInfinity), -1.7976931348623157e308);
    EXPECT_EQ(ClampStatistic(-2.5), -2.5);
    EXPECT_EQ(ClampStatistic(0.0), 0.0);
    EXPECT_EQ(StatisticsPositiveLimit(), 1.7976931348623157e308);
    EXPECT_EQ(StatisticsNegativeLimit(), -1.7976931348623157e308);
}

TEST(StatisticsClamp, ANaNLogsARequirementFailureAndStaysANaN) {
    CapturedLines record;
    double result = 0;
    {
        // The writer is registered for this block only and takes just the "critical" channel; the
        // captured lines outlive it and are examined afterwards.
        LogWriterRegistration registration(
            std::make_unique<CapturingLogWriter>(record, std::initializer_list<std::string>{"critical"}));
        result = ClampStatistic(std::nan(""));
    }
    EXPECT_TRUE(std::isnan(result));
    ASSERT_EQ(record.Lines().size(), 1u);
    // Compares only up to the colon after the path, so that moving code within
    // UpdateStatistics.cpp does not break the test.
    EXPECT_TRUE(record.Lines()[0].starts_with(
        "REQUIREMENT FAILURE: false (Shared/Database/Queries/Statistics/UpdateStatistics.cpp:"))
        << record.Lines()[0];
}

TEST(StatisticsStatements, EmptyListsTouchNoDatabase) {
    // A null handle would fail any statement allocation.
    EXPECT_NO_THROW(AddStatisticalSamples(SQL_NULL_HDBC, {}));
    EXPECT_NO_THROW(AddStatisticalNonSamples(SQL_NULL_HDBC, {}));
    EXPECT_NO_THROW(ExtendStatisticalSamples(SQL_NULL_HDBC, {}));
}

TEST_F(UpdateStatisticsTest, SamplesAreWrittenWithClampedSumsUnclampedTimesAndUnsignedReportNumbers) {
    // 4294967295 is the largest 32-bit report number and would show up as -1 if it were narrowed
    // to a signed value on the way.
    StatisticalSample first = Sample(100, 4294967295u, 1000, 10);
    first.sums.maxV_X = kInfinity;
    first.sums.minV_X = -kInfinity;
    StatisticalSample other = Sample(101, 7, 1.5e12, 4);
    AddStatisticalSamples(Handle(), {first, other});

    EXPECT_EQ(QueryText("select count(*) from STATISTICAL_SAMPLES"), "2");
    EXPECT_EQ(QueryText("select ReportNumber::text || '/' || Time || '/' || SumV_X || '/' || Success "
                        "from STATISTICAL_SAMPLES where ComputerID = 100 and SiteID = 1 and AnalysisID = 2 "
                        "and PropertyID = 3"),
              "4294967295/1000/10/1");
    // The comparison is made in the database on float8 values, so it does not depend on how such
    // large numbers are printed.
    EXPECT_EQ(QueryText("select (MaxV_X = 1.7976931348623157e308::float8)::text || '/' || "
                        "(MinV_X = -1.7976931348623157e308::float8)::text from STATISTICAL_SAMPLES "
                        "where ComputerID = 100"),
              "true/true");
    EXPECT_EQ(QueryText("select Time::text || '/' || ReportNumber from STATISTICAL_SAMPLES where ComputerID = 101"),
              "1500000000000/7");
}

TEST_F(UpdateStatisticsTest, ALaterSampleCreditsBinsAndAnEqualTimeIsIgnored) {
    // The second sample has the time of the first, so its 99 must leave no trace in the row or in
    // the bins.
    AddStatisticalSamples(Handle(), {Sample(100, 1, 1000, 10), Sample(100, 2, 1000, 99), Sample(100, 3, 1600, 20)});
    EXPECT_EQ(QueryText("select Time || '/' || SumV_X || '/' || ReportNumber from STATISTICAL_SAMPLES"), "1600/20/3");
    // The 600 seconds from 1000 to 1600 are split at their middle, 1300: the old value 10 counts
    // before it and the new value 20 after. Bin 900 gets 200 * 10 = 2000, bin 1200 gets 100 * 10 +
    // 200 * 20 = 5000, and bin 1500 gets 100 * 20 = 2000.
    EXPECT_EQ(QueryText("select string_agg(StartTime || ':' || IntegralT_SumC_SumV_X, ';' order by StartTime) "
                        "from STATISTICAL_BINS where Duration = 300"),
              "900:2000;1200:5000;1500:2000");
}

TEST_F(UpdateStatisticsTest, ExtensionsRepeatTheLastSampleUpToTheirTime) {
    AddStatisticalSamples(Handle(), {Sample(100, 1, 1000, 10)});
    SampleExtension extension;
    extension.siteID = 1;
    extension.analysisID = 2;
    extension.propertyID = 3;
    extension.computerID = 100;
    extension.reportNumber = 2;
    extension.time = 1300;
    // Computer 555 has no sample to extend; the count of 1 below shows that the extension creates
    // no row for it.
    SampleExtension unknownComputer = extension;
    unknownComputer.computerID = 555;
    ExtendStatisticalSamples(Handle(), {extension, unknownComputer});
    EXPECT_EQ(QueryText("select Time || '/' || ReportNumber from STATISTICAL_SAMPLES where ComputerID = 100"),
              "1300/2");
    EXPECT_EQ(QueryText("select count(*) from STATISTICAL_SAMPLES"), "1");
    // The value 10 is repeated over the 300 seconds from 1000 to 1300, which gives 3000 across the
    // bins.
    EXPECT_EQ(QueryText("select sum(IntegralT_SumC_SumV_X) from STATISTICAL_BINS where Duration = 300"), "3000");
}

TEST_F(UpdateStatisticsTest, NonSamplesCreditTheirRangeAfterTheLastSample) {
    AddStatisticalSamples(Handle(), {Sample(100, 1, 1000, 10)});
    StatisticalNonSample range;
    range.siteID = 1;
    range.analysisID = 2;
    range.propertyID = 3;
    range.computerID = 100;
    range.reportNumber = 3000000000u;
    range.startTime = 600;  // starts before the sample: counted from 1000
    range.endTime = 1200;
    range.sums.success = 1;
    range.sums.sumV_1 = 1;
    range.sums.sumV_X = 5;
    range.sums.minV_X = 5;
    range.sums.maxV_X = kInfinity;
    AddStatisticalNonSamples(Handle(), {range});
    // Only 1000 to 1200 is credited: 200 seconds * 5 = 1000. The range ends exactly where bin 1200
    // starts, so that bin does not appear.
    EXPECT_EQ(QueryText("select string_agg(StartTime || ':' || IntegralT_SumC_SumV_X, ';' order by StartTime) "
                        "from STATISTICAL_BINS where Duration = 300"),
              "900:1000");
    EXPECT_EQ(QueryText("select (max(MaxT_MaxC_MaxV_X) = 1.7976931348623157e308::float8)::text "
                        "from STATISTICAL_BINS where Duration = 300"),
              "true");
}

TEST_F(UpdateStatisticsTest, ANaNSumIsLoggedPerOccurrenceAndStillSent) {
    StatisticalSample sample = Sample(100, 1, 1000, 10);
    sample.sums.sumV_X2 = std::nan("");
    sample.sums.sumV_X3 = std::nan("");
    CapturedLines record;
    {
        LogWriterRegistration registration(
            std::make_unique<CapturingLogWriter>(record, std::initializer_list<std::string>{"critical"}));
        AddStatisticalSamples(Handle(), {sample});
    }
    // Two members are NaN, so two lines are logged for the one record.
    EXPECT_EQ(record.Lines().size(), 2u);
    EXPECT_EQ(QueryText("select SumV_X2::text || '/' || SumV_X3 from STATISTICAL_SAMPLES"), "NaN/NaN");
}

// The largest values whose sums fit the bins go through every procedure at
// today's times, as samples, over a day's range and extended, and the bins
// aggregate; a value past the bound overflows the same procedures, which is
// what the fill's checks keep from them.
TEST_F(UpdateStatisticsTest, SumsThatFitTheBinsGoThroughEveryProcedureAndLargerOnesOverflow) {
    const double now = 1.75e9;
    // Takes one value through the three writing procedures in order of time: two samples an hour
    // apart, a range of one day from the second sample on, and an extension to two days after the
    // first. Each step lies later than the one before, because the procedures credit only time
    // after the last sample.
    const auto write = [&](std::int32_t computer, double x) {
        StatisticalSample first = Sample(computer, 1, now, 0);
        first.sums = StatisticalSums::FromValue(x);
        StatisticalSample later = first;
        later.reportNumber = 2;
        later.time = now + 3600;
        AddStatisticalSamples(Handle(), {first, later});
        StatisticalNonSample day;
        // The cast to the base copies the key alone; times and sums are not part of it and are set
        // separately below.
        static_cast<StatisticalRecordKey&>(day) = first;
        day.reportNumber = 3;
        day.startTime = now + 3600;
        day.endTime = now + 3600 + 86400;
        day.sums = first.sums;
        AddStatisticalNonSamples(Handle(), {day});
        SampleExtension extension;
        static_cast<StatisticalRecordKey&>(extension) = first;
        extension.reportNumber = 4;
        extension.time = now + 2 * 86400;
        ExtendStatisticalSamples(Handle(), {extension});
    };
    std::int32_t computer = 100;
    // 2.6e73 to the fourth power is about 4.57e293, just under the bound of about 4.84e293. For
    // 1e-300 the powers underflow to 0 while the logarithm, about -691, does not. Each value gets
    // its own computer, so the series do not mix.
    for (const double x : {2.6e73, -2.6e73, 1e-300}) {
        ASSERT_TRUE(StatisticalSums::FromValue(x).FitTheStatisticalBins()) << x;
        EXPECT_NO_THROW(write(computer++, x)) << x;
    }
    EXPECT_NO_THROW(AggregateStatisticsBins(Handle()));
    EXPECT_EQ(QueryText("select count(distinct ComputerID) from STATISTICAL_SAMPLES"), "3");

    // The fourth power of 1e77 is 1e308, still a finite double, but multiplied by as little as two
    // seconds it passes the largest one, about 1.8e308.
    ASSERT_FALSE(StatisticalSums::FromValue(1e77).FitTheStatisticalBins());
    try {
        write(computer, 1e77);
        // Reached only if nothing was thrown; without it the test would pass when the overflow
        // does not happen.
        ADD_FAILURE() << "1e77 went through the statistics procedures";
    } catch (const ODBCException& error) {
        EXPECT_EQ(error.GetSQLState(), "22003") << DescribeCurrentException();
    }
}

TEST_F(UpdateStatisticsTest, AggregationRunsOnAnEmptyDatabase) {
    EXPECT_NO_THROW(AggregateStatisticsBins(Handle()));
    EXPECT_EQ(QueryText("select count(*) from STATISTICAL_BINS"), "0");
}

}  // namespace
