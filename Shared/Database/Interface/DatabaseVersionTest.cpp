// The one-row queries on the private server (schema version, row-version mark,
// action-site creation time, server URLs), the timestamp conversions and the
// server clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCTimeStamp.h"
#include "Database/Interface/ServerClock.h"
#include "Database/Interface/ServerURLs.h"

namespace {

// Every test starts with a fresh role whose schema is empty, so each creates just the tables its
// query reads, under their real unqualified names, without meeting those of a test running in
// parallel.
class DatabaseVersionTest : public DatabaseTest {
protected:
    // The handle is borrowed: connection_ still owns it, and it must stay open while the query
    // functions use it.
    SQLHDBC Handle() const { return connection_->GetODBCHandle(); }
};

// The last two fields select one of three outcomes. With initialized false, DatabaseNotInitialized
// is expected; with initialized true and found empty, the check must pass; with found filled in,
// BadDatabaseVersion must report that text.
struct VersionCase {
    const char* name;
    std::vector<std::string> statements;
    bool initialized;
    std::string found;  // for a wrong version
};

TEST_F(DatabaseVersionTest, CheckDatabaseVersion) {
    const std::string table = "CREATE TABLE DBINFO (Version varchar(100), ServerID integer)";
    const std::vector<VersionCase> cases = {
        {"no DBINFO table", {}, false, ""},
        {"empty DBINFO", {table}, false, ""},
        {"two rows", {table, "INSERT INTO DBINFO VALUES ('Viravoziri 1.97', 1), ('Viravoziri 1.97', 2)"}, false, ""},
        {"NULL version", {table, "INSERT INTO DBINFO VALUES (NULL, 1)"}, false, ""},
        {"required version", {table, "INSERT INTO DBINFO VALUES ('Viravoziri 1.97', 1)"}, true, ""},
        {"other letter case", {table, "INSERT INTO DBINFO VALUES ('viravoziri 1.97', 1)"}, true, "viravoziri 1.97"},
        {"one more character", {table, "INSERT INTO DBINFO VALUES ('Viravoziri 1.970', 1)"}, true, "Viravoziri 1.970"},
    };
    for (const VersionCase& c : cases) {
        // All cases share one schema, so the table left by the case before has to go first. IF
        // EXISTS covers the first case and any that created no table.
        Execute("DROP TABLE IF EXISTS DBINFO");
        for (const std::string& sql : c.statements) Execute(sql);
        if (!c.initialized) {
            // A try block is used instead of EXPECT_THROW because the message is checked as well.
            // The line after the call is reached only if nothing was thrown.
            try {
                CheckDatabaseVersion(Handle());
                ADD_FAILURE() << c.name;
            } catch (const DatabaseNotInitialized& failure) {
                EXPECT_STREQ(failure.what(), "Database Error: The database is not initialized.") << c.name;
            }
        } else if (c.found.empty()) {
            EXPECT_NO_THROW(CheckDatabaseVersion(Handle())) << c.name;
        } else {
            try {
                CheckDatabaseVersion(Handle());
                ADD_FAILURE() << c.name;
            } catch (const BadDatabaseVersion& failure) {
                // EXPECT_EQ compares contents here because the expected side is a std::string; two
                // char pointers would be compared as addresses.
                EXPECT_EQ(failure.what(),
                          "Database Error: The database being connected to has a database version of '" + c.found +
                              "', and this application requires a database version of 'Viravoziri 1.97'.")
                    << c.name;
                EXPECT_EQ(failure.GetFoundVersion(), c.found);
                EXPECT_EQ(failure.GetRequiredVersion(), "Viravoziri 1.97");
                // A copied exception must still carry the version found and the same message.
                const BadDatabaseVersion copy(failure);
                EXPECT_EQ(copy.GetFoundVersion(), c.found);
                EXPECT_STREQ(copy.what(), failure.what());
            }
        }
    }
}

// One table grows through no row, one row and two rows, so each result depends on the row count
// alone.
TEST_F(DatabaseVersionTest, GetDatabaseVersionRowCounts) {
    Execute("CREATE TABLE DBINFO (Version varchar(100))");
    EXPECT_THROW(GetDatabaseVersion(Handle()), NothingReturnedFromQuery);
    Execute("INSERT INTO DBINFO VALUES ('Viravoziri 1.97')");
    EXPECT_EQ(GetDatabaseVersion(Handle()), "Viravoziri 1.97");
    Execute("INSERT INTO DBINFO VALUES ('second')");
    try {
        GetDatabaseVersion(Handle());
        ADD_FAILURE();
    } catch (const UnexpectedResultsException& failure) {
        EXPECT_STREQ(failure.what(), "Database Error: A database query unexpectedly returned too many results.");
    }
}

TEST_F(DatabaseVersionTest, DatabaseTimestamp) {
    // A stand-in for the row-version schema's function.
    Execute("CREATE TABLE marks (n bigint)");
    // Because the function returns a set, the number of rows in marks decides how many rows the
    // timestamp query yields: none, then one, then two.
    Execute(
        "CREATE FUNCTION database_timestamp() RETURNS SETOF bigint LANGUAGE sql AS "
        "'SELECT n FROM marks ORDER BY n'");
    try {
        GetDatabaseTimestamp(Handle());
        ADD_FAILURE();
    } catch (const NothingReturnedFromQuery& failure) {
        EXPECT_STREQ(failure.what(), "Database Error: A database query unexpectedly failed to return any results.");
    }
    // The value is far above 2147483647, so reading it through a 32-bit type could not give the
    // right result.
    Execute("INSERT INTO marks VALUES (8000000000123)");
    EXPECT_EQ(GetDatabaseTimestamp(Handle()), 8000000000123);
    Execute("INSERT INTO marks VALUES (8000000000124)");
    EXPECT_THROW(GetDatabaseTimestamp(Handle()), UnexpectedResultsException);
}

TEST_F(DatabaseVersionTest, ActionSiteCreationTime) {
    Execute("CREATE TABLE LOCAL_OBJECT_DEFS (ID integer, CreationTime timestamp)");
    EXPECT_THROW(GetActionSiteCreationTime(Handle()), NoActionSiteFound);
    // The row with ID 5 must be filtered out by the query; if it were not, the call below would
    // fail with too many results.
    Execute("INSERT INTO LOCAL_OBJECT_DEFS VALUES (0, '2009-03-04 05:06:07.891'), (5, '2010-01-01 00:00:00')");
    const ZonedTime created = GetActionSiteCreationTime(Handle());
    EXPECT_EQ(created.year, 2009);
    EXPECT_EQ(created.month, 3);
    EXPECT_EQ(created.day, 4);
    EXPECT_EQ(created.hour, 5);
    EXPECT_EQ(created.minute, 6);
    EXPECT_EQ(created.second, 7);
    EXPECT_EQ(created.offset, 0);
    // A second row with ID 0 passes the filter, so now the second fetch finds a row.
    Execute("INSERT INTO LOCAL_OBJECT_DEFS VALUES (0, '2011-01-01 00:00:00')");
    // The ODBCException handler stands first, so that an exception of that type fails the test and
    // is not taken by the ExceptionPL handler. This query differs here from the version and
    // timestamp queries, whose extra row gives UnexpectedResultsException.
    try {
        GetActionSiteCreationTime(Handle());
        ADD_FAILURE();
    } catch (const ODBCException&) {
        ADD_FAILURE() << "a plain ExceptionPL is expected";
    } catch (const ExceptionPL& failure) {
        EXPECT_STREQ(failure.what(), "A database query unexpectedly returned too many results.");
    }
}

TEST_F(DatabaseVersionTest, ReplicationServerURL) {
    Execute("CREATE TABLE DBINFO (Version varchar(100), ServerID integer)");
    Execute("CREATE TABLE REPLICATION_SERVERS (ServerID integer, URL varchar(1000))");
    Execute("INSERT INTO DBINFO VALUES ('Viravoziri 1.97', 3)");
    // DBINFO names server 3, but REPLICATION_SERVERS has no row for it yet, so the query finds
    // nothing.
    EXPECT_THROW(QueryReplicationServerURL(Handle()), NothingReturnedFromQuery);
    // The prefix has 22 characters, so the URL has 322. The expected result is cut to 256: the
    // prefix and 234 of the 300 letters.
    const std::string longURL = "http://server.example/" + std::string(300, 'p');
    Execute("INSERT INTO REPLICATION_SERVERS VALUES (3, '" + longURL + "')");
    EXPECT_EQ(GetOwnServerURL(Handle()).ToString(), longURL.substr(0, 256));
}

TEST_F(DatabaseVersionTest, AggregatingServerURLs) {
    Execute("CREATE TABLE AGGREGATEDBY (WebReportsURL text)");
    EXPECT_TRUE(GetAggregatingServerURLs(*connection_).empty());
    // This URL has 26 + 5000 = 5026 characters and must come back whole, unlike the server's own
    // URL, which is cut at 256.
    const std::string longURL = "http://aggregator.example/" + std::string(5000, 'w');
    Execute("INSERT INTO AGGREGATEDBY VALUES ('http://a/webreports'), (NULL), ('" + longURL + "')");
    std::vector<std::string> urls = GetAggregatedByURLs(*connection_);
    std::sort(urls.begin(), urls.end());
    EXPECT_EQ(urls, (std::vector<std::string>{"", "http://a/webreports", longURL}));
}

// Sets a fixed time of 01:02:03 and leaves the remaining fields at their defaults, so cases differ
// only in the date. It does not check the date, which lets the table below hold impossible ones.
ZonedTime MakeTime(int year, int month, int day) {
    ZonedTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = 1;
    time.minute = 2;
    time.second = 3;
    return time;
}

// The cases sit on both sides of each limit: the years 1815 and 9999 are the first and last
// accepted. Inside that range the date must exist, so 31 April and month 13 are refused, and 29
// February passes in 2024 but not in 2023.
TEST(DatabaseSQLTimeStamp, ConversionRange) {
    struct Case {
        ZonedTime time;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {MakeTime(1814, 12, 31), false}, {MakeTime(1815, 1, 1), true},   {MakeTime(9999, 12, 31), true},
        {MakeTime(10000, 1, 1), false},  {MakeTime(2023, 4, 31), false}, {MakeTime(2023, 13, 1), false},
        {MakeTime(2024, 2, 29), true},   {MakeTime(2023, 2, 29), false},
    };
    for (const Case& c : cases) {
        if (c.accepted) {
            const TIMESTAMP_STRUCT stamp = ConvertToSQLTimeStamp(c.time);
            EXPECT_EQ(stamp.year, c.time.year);
            EXPECT_EQ(stamp.second, 3);
            EXPECT_EQ(stamp.fraction, 0u);
            // Converting back must restore the whole time, which also covers the fields not
            // compared one by one above.
            EXPECT_EQ(ConvertFromSQLTimeStamp(stamp), c.time);
        } else {
            EXPECT_THROW(ConvertToSQLTimeStamp(c.time), InvalidSQLTimeStampError) << c.time.year << "-" << c.time.month;
        }
    }
}

TEST(DatabaseServerClock, KeepsItsURLAndNeverGoesBack) {
    const ServerClock clock(Stringy("http://root:52311"));
    EXPECT_EQ(clock.GetServerURL().ToString(), "http://root:52311");
    ZonedTime previous = clock.Now();
    for (int i = 0; i < 1000; ++i) {
        const ZonedTime now = clock.Now();
        // Equal times are allowed, since two readings in quick succession may give the same value;
        // only a step backwards fails.
        EXPECT_FALSE(now.IsBefore(previous));
        EXPECT_EQ(now.offset, previous.offset);
        previous = now;
    }
}

}  // namespace
