/*
 * Checks the database's identity functions: version vectors, identifier allocation, the DBINFO
 * row, and the repair of counters after a restore. A version vector is a byte string of four-byte
 * big-endian components, one per server, indexed by ServerID; identifiers are split likewise,
 * server N owning the range that starts at N * 16777216. Tests call Install to write the DBINFO
 * row that names this server, then call the SQL functions and compare their results as text or
 * hex. The counters live in the database, so successive calls within a test depend on each other.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/SchemaTestSupport.h"
#include "Database/Schema/SchemaWriter.h"

namespace {

class DatabaseSchemaIdentityTest : public SchemaDatabaseTest {
protected:
    void SetUp() override {
        SchemaDatabaseTest::SetUp();
        // No identity row is written here: IdentityRowReadsAndWrites needs DBINFO empty at its
        // start, and the other tests choose their own server through Install.
        WriteFreshSchema();
    }
    void Install(int serverID) {
        SetDatabaseVersionAndServerID(*connection_, "Viravoziri 1.97", static_cast<std::uint8_t>(serverID));
    }
    std::string Hex(const std::string& expression, const std::string& from = "") {
        // Hex text keeps zero bytes visible in the comparison. The caller passes the whole clause
        // in "from", keyword included, when the expression names a column.
        return QueryText("select encode(" + expression + ", 'hex') " + from);
    }
};

TEST_F(DatabaseSchemaIdentityTest, IncrementCountsThisServersComponent) {
    Install(0);
    EXPECT_EQ(Hex("fn_IncrementManyVersion('\\x00000000')"), "00000001");
    // An empty vector is first extended to reach this server's component, which then goes from 0
    // to 1.
    EXPECT_EQ(Hex("fn_IncrementManyVersion('\\x')"), "00000001");
    // A longer vector keeps its tail.
    EXPECT_EQ(Hex("fn_IncrementManyVersion('\\x000000050000000700000009')"), "000000060000000700000009");
    Execute("update DBINFO set ServerID = 2");
    // Server 2 owns bytes 8 to 11, so a four-byte vector grows to twelve before the third
    // component is raised.
    EXPECT_EQ(Hex("fn_IncrementManyVersion('\\x00000000')"), "000000000000000000000001");
    // The carry stays inside the component: 000000ff becomes 00000100, and the fourth component is
    // left as it was.
    EXPECT_EQ(Hex("fn_IncrementManyVersion('\\x0000000100000002000000ff00000004')"),
              "000000010000000200000100"
              "00000004");
}

// The operands are bare hex digits; the test adds the '\x' prefix. The expected value is the text
// of the SQL result, "1" or "0".
struct ComparisonCase {
    const char* function;
    const char* a;
    const char* b;
    const char* expected;
};

TEST_F(DatabaseSchemaIdentityTest, VersionVectorComparisons) {
    Install(0);
    // A missing component counts as 0, so (1) and (1, 0) are each "less than or equal" to the
    // other and neither is less. LessThan is an ordering, not a test of every component: (1, 5) is
    // less than (2, 0) although 5 > 0, because the first differing component decides. Conflicts
    // needs each side to be ahead somewhere, as (2, 0) and (1, 1) are; (2, 1) against (1, 1) is
    // not a conflict.
    const ComparisonCase cases[] = {
        {"fn_ManyVersionLessThanOrEqualTo", "00000001", "0000000100000000", "1"},
        {"fn_ManyVersionLessThanOrEqualTo", "0000000100000000", "00000001", "1"},
        {"fn_ManyVersionLessThan", "00000001", "0000000100000000", "0"},
        {"fn_ManyVersionLessThan", "0000000100000000", "00000001", "0"},
        {"fn_ManyVersionLessThan", "0000000100000005", "0000000200000000", "1"},
        {"fn_ManyVersionLessThan", "0000000200000000", "0000000100000005", "0"},
        {"fn_ManyVersionLessThanOrEqualTo", "0000000100000001", "00000001", "0"},
        {"fn_ManyVersionDominates", "00000003", "0000000300000001", "0"},
        {"fn_ManyVersionDominates", "0000000300000001", "00000003", "1"},
        {"fn_ManyVersionConflicts", "0000000200000000", "0000000100000001", "1"},
        {"fn_ManyVersionConflicts", "0000000200000001", "0000000100000001", "0"},
        {"fn_ManyVersionConflicts", "00000001", "00000001", "0"},
        // Components compare as signed numbers.
        {"fn_ManyVersionLessThan", "ffffffff", "00000001", "1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QueryText(std::string("select ") + c.function + "('\\x" + c.a + "', '\\x" + c.b + "')"), c.expected)
            << c.function << "(" << c.a << ", " << c.b << ")";
    }
    // The merge takes the larger value of each component, whichever argument is longer: (5, 1)
    // with (2, 3, 4) gives (5, 3, 4).
    EXPECT_EQ(Hex("fn_ManyVersionMerge('\\x0000000500000001', '\\x000000020000000300000004')"),
              "000000050000000300000004");
    EXPECT_EQ(Hex("fn_ManyVersionMerge('\\x000000020000000300000004', '\\x00000005')"), "000000050000000300000004");
    // Positions count from 1: two bytes from position 2, 02 and 03, give way to three, so the
    // length may change.
    EXPECT_EQ(Hex("fn_BinaryStuff('\\x0102030405', 2, 2, '\\xaabbcc')"), "01aabbcc0405");
    // The number is how many zero bytes to append, not the final length: one byte plus 3 makes
    // four. A negative number appends nothing.
    EXPECT_EQ(Hex("fn_ZeroPadManyVersion('\\x01', 3)"), "01000000");
    EXPECT_EQ(Hex("fn_ZeroPadManyVersion('\\x01', -2)"), "01");
}

TEST_F(DatabaseSchemaIdentityTest, GetNewIDCountsOnlyThisServersIdentifiers) {
    Install(3);
    const std::string base = std::to_string(3 * 16777216);
    // With no rows yet the first identifier is the start of the server's range plus 1.
    EXPECT_EQ(QueryText("select GetNewID('ACTIONPRESETS', 'PresetID')"), std::to_string(3 * 16777216 + 1));
    // Rows of other servers do not count; the identifier handed out does,
    // even before a row holds it.
    Execute(
        "insert into ACTIONPRESETS (PresetID, UserName, IsPrivate, PresetName, PresetData) values "
        "(4 * 16777216 + 77, 'a', 0, 'p', '\\x00')");
    // The names are matched without regard to case, so this call continues the same count.
    EXPECT_EQ(QueryText("select GetNewID('actionpresets', 'presetid')"), std::to_string(3 * 16777216 + 2));
    Execute(
        "insert into ACTIONPRESETS (PresetID, UserName, IsPrivate, PresetName, PresetData) values "
        "(3 * 16777216 + 40, 'a', 0, 'q', '\\x00')");
    // The next identifier follows the larger of the last one issued and the highest row in this
    // server's range: the row at +40 is past the issued +2, so the answer is +41.
    EXPECT_EQ(QueryText("select GetNewID('ACTIONPRESETS', 'PresetID')"), std::to_string(3 * 16777216 + 41));
}

TEST_F(DatabaseSchemaIdentityTest, GetNewIDRefusesNamesOutsideTheSchema) {
    Install(0);
    // The names end up as identifiers in a query, so the function has to reject a system table, a
    // column of the wrong type, an unknown column, and text that carries further SQL.
    for (const char* arguments : {"'pg_class', 'oid'", "'ACTIONPRESETS', 'PresetName'", "'ACTIONPRESETS', 'nothing'",
                                  "'ACTIONPRESETS; drop table DBINFO', 'PresetID'",
                                  "'ACTIONPRESETS', 'PresetID) from DBINFO --'", "'GETNEWID_ISSUED', 'LastID'"}) {
        EXPECT_THROW(QueryText(std::string("select GetNewID(") + arguments + ")"), ODBCException) << arguments;
    }
    // DBINFO still holds its row, so the embedded "drop table" did not run.
    EXPECT_EQ(QueryText("select count(*) from DBINFO"), "1");
}

TEST_F(DatabaseSchemaIdentityTest, ConcurrentGetNewIDCallsNeverShareAnIdentifier) {
    Install(1);
    auto second = role_->Connect();
    // The first caller's transaction stays open; the second one's call waits
    // for it and then gets the next identifier.
    ExecuteSQLStatement(connection_->GetODBCHandle(), "begin");
    const std::string first = QueryText("select GetNewID('NAMEDFILTERS', 'FilterID')");
    std::string other;
    // The thread works only on the second connection and writes "other" by reference, so the main
    // thread may read that string only after the join.
    std::thread waiter([&] {
        ODBCStatement statement(second->GetODBCHandle());
        statement.ExecuteDirect("select GetNewID('NAMEDFILTERS', 'FilterID')");
        statement.Fetch();
        statement.GetStringData(1, other);
    });
    // The commit must come before the join; otherwise the waiter would wait for a transaction that
    // this thread never ends. Should the thread start only after the commit, the expected
    // identifiers are the same.
    ExecuteSQLStatement(connection_->GetODBCHandle(), "commit");
    waiter.join();
    EXPECT_EQ(first, std::to_string(16777216 + 1));
    EXPECT_EQ(other, std::to_string(16777216 + 2));
}

TEST_F(DatabaseSchemaIdentityTest, NewPropertyIDsAndVersionsComeFromDBINFO) {
    Install(2);
    // The counter runs on as if a new row stood at the start of the range plus 1, so the first
    // call gives +2.
    EXPECT_EQ(QueryText("select MaxObjectID from create_newPropertyID()"), std::to_string(2 * 16777216 + 2));
    EXPECT_EQ(QueryText("select MaxObjectID from create_newPropertyID()"), std::to_string(2 * 16777216 + 3));
    EXPECT_EQ(Hex("create_newManyVersion()"), "000000000000000000000001");
    EXPECT_EQ(Hex("create_newManyVersion()"), "000000000000000000000002");
    // The function stores the vector it returns, so DBINFO holds the second result.
    EXPECT_EQ(Hex("MaxManyVersion", "from DBINFO"), "000000000000000000000002");
}

TEST_F(DatabaseSchemaIdentityTest, ObjectVersionsOfTheActionSiteAndOfOtherSites) {
    Install(0);
    EXPECT_EQ(Hex("update_objectManyVersion(NULL, 'ActionSite', 9, 1::smallint)"), "00000001");
    EXPECT_EQ(Hex("FirstVersion || LatestVersion", "from VERSIONS where ID = 9"), "0000000100000001");
    // The other spelling of the site name reaches the same object: LatestVersion moves to 2 while
    // FirstVersion stays at 1.
    EXPECT_EQ(Hex("update_objectManyVersion(NULL, 'actionsite', 9, 0::smallint)"), "00000002");
    EXPECT_EQ(Hex("FirstVersion || LatestVersion", "from VERSIONS where ID = 9"), "0000000100000002");
    EXPECT_EQ(Hex("update_objectManyVersion('\\x05', 'Shop__3', 9, 1::smallint)"), "");
    EXPECT_EQ(QueryText("select count(*) from VERSIONS where Sitename = 'shop__3' and LatestVersion = ''"), "1");
}

TEST_F(DatabaseSchemaIdentityTest, IdentityRowReadsAndWrites) {
    // Without an identity row the setters raise instead of inserting one, which the count of 0
    // below confirms.
    EXPECT_THROW(SetDatabaseVersion(*connection_, "Viravoziri 1.97"), FailedToSetDatabaseVersion);
    EXPECT_THROW(ResetDatabaseEpoch(*connection_), FailedToResetDatabaseEpoch);
    EXPECT_THROW(GetServerID(*connection_), NothingReturnedFromQuery);
    EXPECT_EQ(QueryText("select count(*) from DBINFO"), "0");

    Install(5);
    EXPECT_EQ(GetServerID(*connection_), 5);
    EXPECT_EQ(QueryText("select Version from DBINFO"), "Viravoziri 1.97");
    // An old epoch makes it visible that the next call renews it.
    Execute("update DBINFO set DatabaseEpoch = '2001-01-01'");
    SetDatabaseVersionAndServerID(*connection_, "Viravoziri 1.96", 7);
    // A second installation replaces the row instead of adding one. The expected text is the count
    // 1, the version "Viravoziri 1.96", the server 7 and "true" run together.
    EXPECT_EQ(QueryText("select count(*) || Version || ServerID || (DatabaseEpoch > '2020-01-01') from DBINFO group by "
                        "Version, ServerID, DatabaseEpoch"),
              "1Viravoziri 1.967true");
    SetDatabaseVersion(*connection_, "Viravoziri 1.97");
    EXPECT_EQ(QueryText("select Version from DBINFO"), "Viravoziri 1.97");

    EXPECT_THROW(GetMaxReplicationServerID(*connection_), NothingReturnedFromQuery);
    Execute(
        "insert into REPLICATION_SERVERS (ServerID, DNS, URL, IntervalSeconds, IsDeleted) values "
        "(4, 'a', 'http://a', 60, 0), (9, 'b', 'http://b', 60, 0)");
    EXPECT_EQ(GetMaxReplicationServerID(*connection_), 9);

    try {
        GetMasterDatabaseServerID(*connection_);
        ADD_FAILURE() << "a missing admin field raises";
    } catch (const NoSuchAdminFieldException& missing) {
        EXPECT_STREQ(missing.GetMessage(), "The requested AdminField does not exist in the database.");
    }
    SetAdminField(*connection_, "Z:masterDatabaseServerID", "256");
    // 256 is one more than eight bits can hold, and it comes back as 0.
    EXPECT_EQ(GetMasterDatabaseServerID(*connection_), 0);
    SetAdminField(*connection_, "z:MASTERDatabaseServerID", "3");
    EXPECT_EQ(GetMasterDatabaseServerID(*connection_), 3);
    // Both spellings of the field name wrote to one row. Server 7's component is the eighth, so
    // the vector is 32 bytes long, and the two writes bring it to 2.
    EXPECT_EQ(Hex("ManyVersion", "from ADMINFIELDS"),
              "0000000000000000000000000000000000000000000000000000000000000002");
}

TEST_F(DatabaseSchemaIdentityTest, OutputParametersComeBackThroughTheCallEscape) {
    Install(0);
    ODBCStatement statement(connection_->GetODBCHandle());
    unsigned char buffer[512] = {};
    SQLLEN length = 0;
    ODBCParameterBinder parameters(statement);
    parameters.BindBytesInOut(buffer, sizeof buffer, length);
    statement.ExecuteDirect("{call create_newManyVersion( ? )}");
    // ODBC guarantees output parameters only once all results have been consumed, so the length
    // and buffer must not be read before this loop ends.
    while (statement.MoreResults()) {}
    ASSERT_EQ(length, 4);
    // The explicit length is needed because the value begins with zero bytes, where a plain C
    // string would end.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), 4), std::string("\0\0\0\1", 4));
}

TEST_F(DatabaseSchemaIdentityTest, RestoredDatabasesMoveTheirCountersOn) {
    Install(1);
    // The old epoch and the known counters give the snapshots a fixed starting point; the last
    // snapshot field turns to 1 when the epoch is renewed.
    Execute(
        "update DBINFO set MaxObjectID = 16777216 + 50, MaxManyVersion = '\\x0000000000000007', "
        "DatabaseEpoch = '2001-01-01'");
    const auto snapshot = [&] {
        return QueryText(
            "select MaxObjectID || '/' || encode(MaxManyVersion, 'hex') || '/' || "
            "(DatabaseEpoch > '2020-01-01')::int from DBINFO");
    };
    // The first check records the database; a database never restored is left alone.
    RunRestoreCheck(*connection_);
    RunRestoreCheck(*connection_);
    EXPECT_EQ(snapshot(), std::to_string(16777216 + 50) + "/0000000000000007/0");
    // The same tables in another database: a restore. No objects: 100 more
    // identifiers; 7 versions in one day, one day since: 7 + 7 * 10 + 100.
    Execute("update DATABASE_RESTORE_MARK set DatabaseOID = 1");
    RunRestoreCheck(*connection_);
    // 7 + 7 * 10 + 100 = 177, which is b1 in hex, in server 1's component; the identifier goes
    // from +50 to +150.
    EXPECT_EQ(snapshot(), std::to_string(16777216 + 150) + "/00000000000000b1/1");
    RunRestoreCheck(*connection_);
    // The repair recorded the current database, so a further check does not add the margins again.
    EXPECT_EQ(snapshot(), std::to_string(16777216 + 150) + "/00000000000000b1/1");
}

// "repaired" serves twice: it is the function's result and also whether the epoch must have been
// renewed.
struct BehindSitesCase {
    const char* what;
    const char* siteVersions;  // hex
    std::int64_t highestObjectID;
    const char* repaired;
    std::int64_t objectID;  // MaxObjectID after the call
    const char* versions;   // MaxManyVersion after the call, hex
};

// A restore that keeps the database's OID (in place, a cluster from files, a
// point-in-time recovery) is told by what the sites already hold: this
// server's version component or one of its identifiers past the database's.
TEST_F(DatabaseSchemaIdentityTest, DatabasesBehindTheirSitesMoveTheirCountersPastThem) {
    const std::int64_t server = 16777216;
    // Where a repair happens, the larger of the estimate and the sites' value wins. 300 in hex is
    // 768, past the estimate of 177, and is kept; 9 is below it, so the result is 177 (b1).
    // Likewise identifier +500 beats the estimated +150. Equal values do not trigger a repair.
    const BehindSitesCase cases[] = {
        {"the sites hold what the database handed out", "0000000000000007", server + 50, "0", server + 50,
         "0000000000000007"},
        {"older sites", "0000000000000002", server + 3, "0", server + 50, "0000000000000007"},
        {"another server's component and identifiers", "0000090000000007", 2 * server + 900, "0", server + 50,
         "0000000000000007"},
        {"no sites published yet", "", 0, "0", server + 50, "0000000000000007"},
        // Repaired as a restore is (7 versions in one day: 7 + 70 + 100;
        // no objects: 100 identifiers), and at least as far as the sites.
        {"a version of this server past the database's", "0000000000000300", server + 50, "1", server + 150,
         "0000000000000300"},
        {"a version past the database's, within the estimate", "0000000000000009", server + 50, "1", server + 150,
         "00000000000000b1"},
        {"an identifier of this server past the database's", "0000000000000007", server + 500, "1", server + 500,
         "00000000000000b1"},
    };
    for (const BehindSitesCase& c : cases) {
        SCOPED_TRACE(c.what);
        Install(1);
        Execute("update DBINFO set MaxObjectID = " + std::to_string(server + 50) +
                ", MaxManyVersion = '\\x0000000000000007', DatabaseEpoch = '2001-01-01'");
        // Records this database's OID before the call, so any repair that follows comes from the
        // comparison with the sites and not from a changed OID.
        RunRestoreCheck(*connection_);
        // The cast to 32 bits would turn identifiers of servers from 128 on negative, as 128 *
        // 16777216 is 2^31; the cases stay with servers 1 and 2.
        const std::string call = std::string("select fixDatabaseBehindSites('\\x") + c.siteVersions + "', " +
                                 std::to_string(static_cast<std::int32_t>(c.highestObjectID)) + ")";
        EXPECT_EQ(QueryText(call), c.repaired);
        EXPECT_EQ(QueryText("select MaxObjectID from DBINFO"), std::to_string(c.objectID));
        EXPECT_EQ(Hex("MaxManyVersion", "from DBINFO"), c.versions);
        EXPECT_EQ(QueryText("select (DatabaseEpoch > '2020-01-01')::int from DBINFO"), c.repaired);
        // Repaired once: the same sites find the database past them, and the
        // OID recorded leaves fixDatabaseIfRestored nothing to do.
        EXPECT_EQ(QueryText(call), "0");
        RunRestoreCheck(*connection_);
        EXPECT_EQ(QueryText("select MaxObjectID from DBINFO"), std::to_string(c.objectID));
    }
}

}  // namespace
