/*
 * Runs the report number lookup and the daily statements against a test database. The lookup is
 * called three times on one map, each call after the first starting from a row version returned
 * earlier. The daily test checks for today's count before and after making it, then marks stale
 * computers.
 */
#include "ReportIngest/Service/MaintenanceStatements.h"

#include <gtest/gtest.h>

#include "ReportIngest/Batches/FillTestDatabase.h"
#include "ReportIngest/Queries/ReportNumberLookup.h"

namespace {

using MaintenanceTest = FillTestDatabase;

TEST_F(MaintenanceTest, ReportNumbersAreReadWholeThenByRowVersionKeepingTheLarger) {
    // 4294967295 does not fit a signed 32-bit integer, so it shows the number is read whole.
    Execute(
        "insert into COMPUTERS (ComputerID, LastReportTime, ReportNumber) values "
        "(1, localtimestamp, 10), (2, localtimestamp, 4294967295)");
    ReportNumberMap map;
    const std::int64_t first = LoadReportNumbers(Handle(), map, 0);
    EXPECT_EQ(map, (ReportNumberMap{{1, 10}, {2, 4294967295u}}));

    Execute("update COMPUTERS set ReportNumber = 3 where ComputerID = 1");
    Execute("insert into COMPUTERS (ComputerID, LastReportTime, ReportNumber) values (3, localtimestamp, 8)");
    // Both changed rows are read again, but computer 1 keeps 10 in the map over the 3 now stored.
    const std::int64_t second = LoadReportNumbers(Handle(), map, first);
    EXPECT_GT(second, first);
    EXPECT_EQ(map, (ReportNumberMap{{1, 10}, {2, 4294967295u}, {3, 8}}));
    // Erased from the map alone; a second reading of its unchanged row would put it back.
    map.erase(2);
    LoadReportNumbers(Handle(), map, second);
    EXPECT_EQ(map.count(2), 0u) << "rows not changed since are not read again";
}

TEST_F(MaintenanceTest, DailyStatements) {
    EXPECT_FALSE(HistoricalCountsDoneToday(Handle()));
    UpdateHistoricalCounts(Handle());
    EXPECT_TRUE(HistoricalCountsDoneToday(Handle()));

    Execute(
        "insert into COMPUTERS (ComputerID, LastReportTime, ReportNumber) values "
        "(1, (now() AT TIME ZONE 'UTC') - interval '40 days', 1), (2, (now() AT TIME ZONE 'UTC'), 1)");
    // With a limit of 30 days, the report 40 days old is marked and the current one is not.
    MarkStaleComputersDeleted(Handle(), 30);
    EXPECT_EQ(QueryText("select IsDeleted from COMPUTERS where ComputerID = 1"), "1");
    EXPECT_EQ(QueryText("select IsDeleted from COMPUTERS where ComputerID = 2"), "0");
}

}  // namespace
