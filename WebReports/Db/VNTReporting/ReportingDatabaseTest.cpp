#include <gtest/gtest.h>

#include "Database/Interface/ODBCErrors.h"
#include "WebReports/Db/Schema/ReportingSchema.h"
#include "WebReports/Db/VNTReporting/ReportingDatabaseTestSupport.h"

namespace {

TEST_F(ReportingDatabaseTest, SchemaIsCreatedOnceAndRefreshed) {
    EXPECT_TRUE(database_.IsConnected());
    EXPECT_EQ(fixture_.QueryText("select Value from DBINFO where Name = 'Version'"), "15");
    auto again = fixture_.GetRole().Connect();
    const ReportingSchemaResult refreshed = UpgradeReportingDatabase(*again);
    EXPECT_EQ(refreshed.outcome, ReportingSchemaOutcome::Refreshed);
    EXPECT_EQ(refreshed.foundVersion, "15");
    fixture_.Execute("update DBINFO set Value = '14' where Name = 'Version'");
    const ReportingSchemaResult refused = UpgradeReportingDatabase(*again);
    EXPECT_EQ(refused.outcome, ReportingSchemaOutcome::Refused);
    EXPECT_EQ(fixture_.QueryText("select Value from DBINFO where Name = 'Version'"), "14");
}

TEST_F(ReportingDatabaseTest, VersionIsCheckedAtEveryConnect) {
    struct Case {
        const char* version;
        bool accepted;
    };
    const Case cases[] = {{"15", true},  {"015", true}, {"15.1", true}, {"  15", true},
                          {"14", false}, {"16", false}, {"", false},    {"x15", false}};
    for (const Case& c : cases) {
        fixture_.Execute(std::string("update DBINFO set Value = '") + c.version + "' where Name = 'Version'");
        WebReportsODBCDatabase database;
        if (c.accepted) {
            EXPECT_NO_THROW(database.Connect(fixture_.GetConnectionString())) << c.version;
            EXPECT_TRUE(database.IsConnected());
        } else {
            EXPECT_THROW(database.Connect(fixture_.GetConnectionString()), WebReportsODBCDatabaseBadVersion)
                << c.version;
            EXPECT_FALSE(database.IsConnected());
        }
    }
    fixture_.Execute("delete from DBINFO");
    WebReportsODBCDatabase withoutVersion;
    EXPECT_NO_THROW(withoutVersion.Connect(fixture_.GetConnectionString()));
}

TEST_F(ReportingDatabaseTest, ConnectingAgainAfterAFailure) {
    WebReportsODBCDatabase database("DSN=no-such-source;UID=x;PWD={y}");
    EXPECT_FALSE(database.IsConnected());
    EXPECT_THROW(database.Connect("DSN=no-such-source;UID=x;PWD={y}"), ODBCException);
    database.Connect(fixture_.GetConnectionString());
    EXPECT_TRUE(database.IsConnected());
    database.SetConnected(false);
    database.Connect(fixture_.GetConnectionString());
    EXPECT_TRUE(database.GetExistsUser("nobody") == false);
}

TEST_F(ReportingDatabaseTest, NumbersAreNeverHandedOutTwice) {
    EXPECT_EQ(database_.TakeNextNumber("WEBREPORTS"), 1);
    EXPECT_EQ(database_.TakeNextNumber("WEBREPORTS"), 2);
    EXPECT_EQ(database_.TakeNextNumber("SCHEDULED_ACTIVITY"), 1);
    EXPECT_THROW(database_.TakeNextNumber("NOTHING"), ODBCException);
}

}  // namespace
