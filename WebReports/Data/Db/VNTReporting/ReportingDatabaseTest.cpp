/*
 * Runs the reporting database object against a real PostgreSQL database, which each test gets
 * afresh from its fixture. Two routes lead to that database: `database_` is the object under test
 * with its leased connections, while `fixture_` runs SQL on a connection outside those leases, and
 * so plays another server or looks at what was really stored. The tests of leases tell connections
 * apart by server process or by handle, and order their threads with latches and a barrier instead
 * of sleeps. Later tests reuse one SQL text many times to exercise the statements kept on a
 * connection.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <functional>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Db/Schema/ReportingSchema.h"
#include "WebReports/Data/Db/VNTReporting/ReportingDatabaseTestSupport.h"
#include "WebReports/Data/Db/VNTReporting/ReportingStatement.h"
#include "WebReports/Data/Db/VNTReporting/StoredReportStore.h"
#include "WebReports/Data/SavedReports/WebReport.h"
#include "WebReports/Data/Users/WebReportsUser.h"

namespace {

// The server process behind the calling thread's leased connection.
int BackendOfLease(WebReportsODBCDatabase& database) {
    // The caller must hold a lease, because the handle is that of the calling thread's own
    // connection. PostgreSQL serves each connection from a process of its own, so among
    // connections open at the same time equal ids mean the same connection.
    ODBCStatement statement(database.GetHandle());
    statement.ExecuteDirect("select pg_backend_pid()");
    ODBCColumnReader columns(statement);
    EXPECT_TRUE(columns.Fetch());
    return columns.Integer();
}

// The fixture has already written the schema once, so the upgrade here is a second run: it must
// find the current version and report a refresh, not a creation.
TEST_F(ReportingDatabaseTest, SchemaIsCreatedOnceAndRefreshed) {
    EXPECT_TRUE(database_.IsConnected());
    EXPECT_EQ(kReportingDatabaseVersion, kReportingSchemaVersion);
    EXPECT_EQ(fixture_.QueryText("select Value from DBINFO where Name = 'Version'"), "17");
    auto again = fixture_.GetRole().Connect();
    const ReportingSchemaResult refreshed = UpgradeReportingDatabase(*again);
    EXPECT_EQ(refreshed.outcome, ReportingSchemaOutcome::Refreshed);
    EXPECT_EQ(refreshed.foundVersion, "17");
    // One version too old to be upgraded and one newer than this code. Both must be refused with
    // the stored value left as it was, so that a refused database is not marked as current.
    for (const char* version : {"14", "18"}) {
        fixture_.Execute(std::string("update DBINFO set Value = '") + version + "' where Name = 'Version'");
        const ReportingSchemaResult refused = UpgradeReportingDatabase(*again);
        EXPECT_EQ(refused.outcome, ReportingSchemaOutcome::Refused) << version;
        EXPECT_EQ(fixture_.QueryText("select Value from DBINFO where Name = 'Version'"), version);
    }
}

TEST_F(ReportingDatabaseTest, VersionIsCheckedAtEveryConnect) {
    struct Case {
        const char* version;
        bool accepted;
    };
    // The version is accepted by its number, not by its exact text: leading zeros, leading blanks
    // and a part after the point still count as 17, while a letter in front does not.
    const Case cases[] = {{"17", true},  {"017", true}, {"17.1", true}, {"  17", true},
                          {"16", false}, {"18", false}, {"", false},    {"x17", false}};
    for (const Case& c : cases) {
        fixture_.Execute(std::string("update DBINFO set Value = '") + c.version + "' where Name = 'Version'");
        // A new object for each case, so that a connection accepted in one case cannot make the
        // next one look connected.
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
    // With no version row at all the connect is accepted, unlike a row that holds a wrong version.
    fixture_.Execute("delete from DBINFO");
    WebReportsODBCDatabase withoutVersion;
    EXPECT_NO_THROW(withoutVersion.Connect(fixture_.GetConnectionString()));
}

TEST_F(ReportingDatabaseTest, ConnectingAgainAfterAFailure) {
    // The constructor swallows the failed connection and leaves the object unconnected, whereas
    // Connect with the same string reports the failure by throwing.
    WebReportsODBCDatabase database("DSN=no-such-source;UID=x;PWD={y}");
    EXPECT_FALSE(database.IsConnected());
    EXPECT_THROW(database.Connect("DSN=no-such-source;UID=x;PWD={y}"), ODBCException);
    database.Connect(fixture_.GetConnectionString());
    EXPECT_TRUE(database.IsConnected());
    // Drops the working connections, so that the Connect after it has to bring the same object
    // back into use.
    database.SetConnected(false);
    database.Connect(fixture_.GetConnectionString());
    // A statement that runs to its end shows more than IsConnected does: a lease really finds a
    // usable connection.
    EXPECT_TRUE(database.GetExistsUser("nobody") == false);
}

TEST_F(ReportingDatabaseTest, RefusedVersionLeavesNoConnectionToRunOn) {
    fixture_.Execute("update DBINFO set Value = '14' where Name = 'Version'");
    WebReportsODBCDatabase database;
    EXPECT_THROW(database.Connect(fixture_.GetConnectionString()), WebReportsODBCDatabaseBadVersion);
    // The refused Connect must not leave its opened connection behind. Otherwise this query would
    // quietly run on a schema the code does not know.
    EXPECT_THROW(database.GetExistsUser("nobody"), DatabaseConnectionError);
    fixture_.Execute("update DBINFO set Value = '17' where Name = 'Version'");
    // The refusal is not final: the same object connects once the stored version fits.
    database.Connect(fixture_.GetConnectionString());
    EXPECT_FALSE(database.GetExistsUser("nobody"));
}

// A version 15 database, whose stored reports have no author of their HTML,
// is upgraded in place: its reports stay, none of them anyone's HTML, and the
// server takes the database then (and not before).
TEST_F(ReportingDatabaseTest, AVersion15DatabaseIsUpgradedAndItsReportsAreNobodysHTML) {
    // Turns the fresh schema back into a version 15 one: without the author column, without the
    // table of login places that version 16 lacked too, and with the old number.
    fixture_.Execute("alter table WEBREPORTS drop column HTMLAuthor");
    fixture_.Execute("drop table LOGIN_PLACES");
    fixture_.Execute("update DBINFO set Value = '15' where Name = 'Version'");
    WebReport old;
    old.name = "Stored before";
    old.type = WebReport::kCustom;
    old.data = "<p>old</p>";
    // Written as plain SQL because the store works on the current schema, whose author column is
    // gone at this point. The fixed ID 7 is what the checks below look up.
    fixture_.Execute(
        "insert into WEBREPORTS (ID, ReportName, Username, IsPublic, IsVisible, LastModified, "
        "LastEditedBy, ReportXML) values (7, 'Stored before', 'ann', 1, 1, null, 'ann', '" +
        WriteWebReportXML(old) + "')");
    WebReportsODBCDatabase tooOld;
    // Connect only checks the version and never upgrades; the upgrade is the separate call below.
    EXPECT_THROW(tooOld.Connect(fixture_.GetConnectionString()), WebReportsODBCDatabaseBadVersion);

    auto connection = fixture_.GetRole().Connect();
    const ReportingSchemaResult upgraded = UpgradeReportingDatabase(*connection);
    EXPECT_EQ(upgraded.outcome, ReportingSchemaOutcome::Upgraded);
    EXPECT_EQ(upgraded.foundVersion, "15");
    EXPECT_EQ(fixture_.QueryText("select Value from DBINFO where Name = 'Version'"), "17");
    // The coalesce turns a null into a word, so this one check shows both that the row is still
    // there and that its author is null.
    EXPECT_EQ(fixture_.QueryText("select coalesce(HTMLAuthor, 'none') from WEBREPORTS where ID = 7"), "none");
    // A second run finds version 17 and only refreshes, so the upgrade steps are not applied
    // twice.
    EXPECT_EQ(UpgradeReportingDatabase(*connection).outcome, ReportingSchemaOutcome::Refreshed);

    WebReportsODBCDatabase database;
    database.Connect(fixture_.GetConnectionString());
    TemporaryInstallationRoot root;
    StoredReportStore store(database, FileLocation(root.Path() + "/ReportFiles"));
    const WebReport loaded = store.GetReport(7);
    EXPECT_EQ(loaded.data, "<p>old</p>");
    EXPECT_EQ(loaded.username, "ann");
    EXPECT_EQ(loaded.htmlAuthor, "");
}

// A version 16 database, which kept no places of logins, is upgraded in
// place: its users and sessions stay, and it has the table of places, empty.
TEST_F(ReportingDatabaseTest, AVersion16DatabaseIsUpgradedWithNoPlacesOfLogins) {
    fixture_.Execute("drop table LOGIN_PLACES");
    fixture_.Execute("update DBINFO set Value = '16' where Name = 'Version'");
    fixture_.Execute("insert into USERS(Username, PasswordHash, IsAdmin, Salted) values ('ann', 'h', 1, 1)");
    // An expiry thousands of years ahead, so that the validity check at the end depends on the
    // rows surviving and not on the clock.
    fixture_.Execute("insert into SESSION(Username, ExpirationTime, SessionToken) values ('ann', 99999999999, 't')");
    WebReportsODBCDatabase tooOld;
    EXPECT_THROW(tooOld.Connect(fixture_.GetConnectionString()), WebReportsODBCDatabaseBadVersion);

    auto connection = fixture_.GetRole().Connect();
    const ReportingSchemaResult upgraded = UpgradeReportingDatabase(*connection);
    EXPECT_EQ(upgraded.outcome, ReportingSchemaOutcome::Upgraded);
    EXPECT_EQ(upgraded.foundVersion, "16");
    EXPECT_EQ(fixture_.QueryText("select Value from DBINFO where Name = 'Version'"), "17");
    EXPECT_EQ(fixture_.QueryText("select count(*) from LOGIN_PLACES"), "0");
    WebReportsODBCDatabase database;
    database.Connect(fixture_.GetConnectionString());
    // IsSessionValid joins SESSION with USERS, so this single check proves that both the user and
    // the session outlived the upgrade.
    EXPECT_TRUE(database.IsSessionValid("ann", "t"));
}

TEST_F(ReportingDatabaseTest, ThreadsLeaseConnectionsOfTheirOwnSideBySide) {
    // Each thread writes only the element of its own index, and the elements are read after the
    // joins, so the vector needs no lock.
    std::vector<int> backends(kReportingConnectionLimit);
    std::barrier allHold(static_cast<std::ptrdiff_t>(kReportingConnectionLimit));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < kReportingConnectionLimit; ++i) {
        threads.emplace_back([&, i] {
            std::lock_guard lease(database_.GetLock());
            backends[i] = BackendOfLease(database_);
            {
                // Locking again on the same thread must not wait. With every connection leased, a
                // nested lease that asked for another one would block forever.
                std::lock_guard nested(database_.GetLock());
                EXPECT_EQ(BackendOfLease(database_), backends[i]) << "a nested lease keeps the connection";
                EXPECT_FALSE(database_.GetExistsUser("nobody"));
            }
            EXPECT_EQ(BackendOfLease(database_), backends[i]);
            // Without this wait an early thread could give its connection back before a late one
            // asks, and the two would share a process, leaving fewer distinct ids than the limit.
            allHold.arrive_and_wait();  // every thread holds its lease at once
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(std::set<int>(backends.begin(), backends.end()).size(), kReportingConnectionLimit);
    EXPECT_EQ(database_.GetLock().OpenCount(), kReportingConnectionLimit);
    // All threads have ended, so every connection is idle and this lease must pick one of them
    // instead of opening another.
    std::lock_guard again(database_.GetLock());
    EXPECT_EQ(std::set<int>(backends.begin(), backends.end()).count(BackendOfLease(database_)), 1u)
        << "connections given back are used again";
    EXPECT_THROW(
        [] {
            WebReportsODBCDatabase unconnected;
            // Taking the lease succeeds even on an object that never connected; it simply holds
            // nothing, and only asking for the handle throws.
            std::lock_guard lease(unconnected.GetLock());
            unconnected.GetHandle();
        }(),
        DatabaseConnectionError);
}

TEST_F(ReportingDatabaseTest, ATransactionRunsOnItsLeaseAndOthersSeeOnlyItsCommit) {
    // `added` opens once the user is inserted but not committed, `seenBefore` once the other
    // thread has looked. Together they place the read between the insert and the commit.
    std::latch added(1), seenBefore(1);
    // Starts as true, the wrong answer, so that the test fails if the reader never stores its
    // result.
    std::atomic<bool> existedBeforeCommit{true};
    std::thread writer([&] {
        std::lock_guard lease(database_.GetLock());
        const int backend = BackendOfLease(database_);
        // The transaction belongs to the connection of this lease. AddUser and AddUserSetting take
        // nested leases, which give the same connection, and so their statements fall inside it.
        ODBCTransaction transaction(database_.GetHandle());
        EXPECT_TRUE(database_.AddUser("pooled", "hash", false));
        database_.AddUserSetting("pooled", "KeptSetting", "25");
        EXPECT_EQ(BackendOfLease(database_), backend);
        added.count_down();
        seenBefore.wait();
        transaction.Commit();
    });
    added.wait();
    // Another thread's lease runs beside the open transaction, on another connection.
    std::thread reader([&] {
        // Takes a lease of its own for the one call. PostgreSQL readers do not wait for an
        // uncommitted insert, so this returns at once with the old state and cannot deadlock with
        // the waiting writer.
        existedBeforeCommit = database_.GetExistsUser("pooled");
        seenBefore.count_down();
    });
    reader.join();
    writer.join();
    EXPECT_FALSE(existedBeforeCommit);
    EXPECT_TRUE(database_.GetExistsUser("pooled"));
    EXPECT_EQ(fixture_.QueryText("select SettingValue from USER_DEFAULT_MISC where Username = 'pooled'"), "25");
}

TEST_F(ReportingDatabaseTest, ALeaseWaitsAtTheLimitForAConnectionGivenBack) {
    ODBCEnvironment environment(SQL_OV_ODBC2);
    // A limit of 2 makes the pool easy to exhaust: two threads hold everything and a third has to
    // wait. The installed connection counts as the first of the two.
    ReportingConnections connections(environment, 2);
    connections.Install(
        std::make_unique<ODBCConnection>(environment, fixture_.GetConnectionString(), TimeInterval::Seconds(15)),
        fixture_.GetConnectionString());
    // `bothHold` counts three arrivals: the first two threads and the main thread, which goes on
    // only when both leases are held.
    std::latch bothHold(3), releaseFirst(1), releaseSecond(1);
    std::atomic<bool> firstGivenBack{false}, thirdSawItGivenBack{false};
    // Plain variables are enough: each is written by one thread and read by the main thread only
    // after joining it.
    SQLHDBC firstHandle = SQL_NULL_HDBC, thirdHandle = SQL_NULL_HDBC;
    std::thread first([&] {
        {
            std::lock_guard lease(connections);
            firstHandle = connections.CurrentHandle();
            bothHold.count_down();
            releaseFirst.wait();
            // Set while the lease is still held, so a thread that receives this connection
            // afterwards must see true. A third lease granted too early could see false.
            firstGivenBack = true;  // before the lease ends
        }
    });
    std::thread second([&] {
        std::lock_guard lease(connections);
        bothHold.count_down();
        releaseSecond.wait();
    });
    bothHold.arrive_and_wait();
    EXPECT_EQ(connections.OpenCount(), 2u);
    std::thread third([&] {
        std::lock_guard lease(connections);
        thirdSawItGivenBack = firstGivenBack.load();
        thirdHandle = connections.CurrentHandle();
    });
    // The third thread may or may not be waiting already; the checks hold in both cases, since it
    // cannot get a connection before the first is given back.
    releaseFirst.count_down();
    first.join();
    third.join();
    // The second thread keeps its connection until the third has finished, so the only connection
    // the third could have been given is the first one's.
    releaseSecond.count_down();
    second.join();
    EXPECT_TRUE(thirdSawItGivenBack);
    EXPECT_EQ(thirdHandle, firstHandle) << "the third lease got the connection given back";
    EXPECT_EQ(connections.OpenCount(), 2u) << "no third connection was opened";
}

TEST_F(ReportingDatabaseTest, AFailedRequestForgetsEveryConnection) {
    int heldBackend = 0;
    {
        std::lock_guard lease(database_.GetLock());
        heldBackend = BackendOfLease(database_);
        database_.SetConnected(false);  // as after a request failed on the database
        // The count covers the current set only, so it falls to zero although this thread still
        // holds a connection of the former set.
        EXPECT_EQ(database_.GetLock().OpenCount(), 0u);
        EXPECT_EQ(BackendOfLease(database_), heldBackend) << "the lease keeps its connection to its end";
    }
    // The old lease has ended by now, and its connection was closed on return instead of becoming
    // idle again. The new connect must therefore show another server process.
    database_.Connect(fixture_.GetConnectionString());
    std::lock_guard lease(database_.GetLock());
    EXPECT_NE(BackendOfLease(database_), heldBackend);
    EXPECT_EQ(database_.GetLock().OpenCount(), 1u);
}

// Server-side prepared statements of the calling thread's connection.
int PreparedOnTheServer(WebReportsODBCDatabase& database) {
    // Needs the lease under which the statements were prepared, since PostgreSQL lists only those
    // of the asking connection. The count itself is executed directly, so it does not become a
    // kept statement.
    ODBCStatement statement(database.GetHandle());
    statement.ExecuteDirect("select count(*) from pg_prepared_statements");
    ODBCColumnReader columns(statement);
    EXPECT_TRUE(columns.Fetch());
    return static_cast<int>(columns.BigInteger());
}

// What a logged-in page reads at every request, each change made either by
// this object or by another server on a connection of its own, and read
// back through the kept prepared statements at once, round after round.
TEST_F(ReportingDatabaseTest, KeptStatementsSeeEveryChangeAtTheNextRead) {
    // Worked out anew at each call, so every login or renewal lasts an hour from its own moment.
    const auto expires = [] { return CurrentTimeInSeconds() + 3600; };
    database_.AddUser("kept", "first-hash", false);
    database_.CreateSession("kept", expires(), "token-1");
    TemporaryInstallationRoot root;
    StoredReportStore reports(database_, FileLocation(root.Path() + "/ReportFiles"));
    const WebReportID favourite(std::nullopt, 7, std::nullopt, false);
    // One step of the script: `change` alters the data and `seen` reads it back right after, true
    // when the new state is visible.
    struct Change {
        const char* what;
        std::function<void()> change;
        std::function<bool()> seen;
    };
    auto user = [this] {
        // A new user object for each read, so that nothing loaded by an earlier one can answer in
        // place of the database.
        WebReportsUser read = WebReportsUser::ForName("kept");
        database_.GetUserInfo(read);
        return read;
    };
    // The order matters: each step starts from the state the previous one left. The last step
    // brings back the first hash and a plain user, so that the next round can start over.
    const std::vector<Change> changes = {
        {"administrator flag set here", [&] { database_.SetUserAdmin("kept", true); },
         [&] { return user().IsAdmin(); }},
        {"administrator flag taken by another server",
         [&] { fixture_.Execute("update USERS set IsAdmin = 0 where Username = 'kept'"); },
         [&] { return !user().IsAdmin(); }},
        {"setting added here", [&] { database_.AddUserSetting("kept", "KeptSetting", "25"); },
         [&] { return user().GetSetting("KeptSetting") == "25"; }},
        {"setting changed by another server",
         [&] { fixture_.Execute("update USER_DEFAULT_MISC set SettingValue = '50' where Username = 'kept'"); },
         [&] { return user().GetSetting("KeptSetting") == "50"; }},
        {"setting removed here", [&] { database_.DeleteUserSetting("kept", "KeptSetting"); },
         [&] { return user().GetSetting("KeptSetting").empty(); }},
        {"favourite added here", [&] { reports.AddFavoriteReport("kept", favourite); },
         [&] { return reports.GetFavoriteReports("kept").count(favourite) == 1; }},
        {"favourite removed by another server",
         [&] { fixture_.Execute("delete from FAVORITE_WEBREPORTS where Username = 'kept'"); },
         [&] { return reports.GetFavoriteReports("kept").empty(); }},
        {"password changed here", [&] { database_.SetPasswordHash("kept", "second-hash"); },
         [&] { return database_.GetStoredPassword("kept")->hash == "second-hash"; }},
        {"password changed by another server",
         [&] { fixture_.Execute("update USERS set PasswordHash = 'third-hash' where Username = 'kept'"); },
         [&] { return database_.GetStoredPassword("kept")->hash == "third-hash"; }},
        {"logged out here",
         [&] {
             // The first round ends the session made before the loop; later rounds end `token-2`,
             // left from the round before. Deleting a token that has no row does nothing.
             database_.DeleteSession("token-1");
             database_.DeleteSession("token-2");
         },
         [&] { return !database_.IsSessionValid("kept", "token-1") && !database_.IsSessionValid("kept", "token-2"); }},
        {"logged in again", [&] { database_.CreateSession("kept", expires(), "token-2"); },
         [&] { return database_.IsSessionValid("kept", "token-2"); }},
        {"session expired on another server",
         [&] { fixture_.Execute("update SESSION set ExpirationTime = 1 where Username = 'kept'"); },
         [&] { return !database_.IsSessionValid("kept", "token-2"); }},
        {"session renewed by another server",
         [&] {
             fixture_.Execute("update SESSION set ExpirationTime = " + std::to_string(expires()) +
                              " where Username = 'kept'");
         },
         [&] { return database_.IsSessionValid("kept", "token-2"); }},
        {"user deleted by another server", [&] { fixture_.Execute("delete from USERS where Username = 'kept'"); },
         [&] { return !database_.IsSessionValid("kept", "token-2") && !database_.GetExistsUser("kept"); }},
        {"user back",
         [&] {
             // Only the USERS row was deleted, so the session row is still there and `token-2`
             // becomes valid again as soon as the name exists.
             fixture_.Execute(
                 "insert into USERS(Username, PasswordHash, IsAdmin, Salted) values "
                 "('kept', 'first-hash', 0, 1)");
         },
         [&] { return database_.IsSessionValid("kept", "token-2") && !user().IsAdmin(); }},
    };
    // Repeating the whole script makes the same texts run again on kept statements, where a result
    // left over from an earlier run would show up as a wrong answer.
    for (int round = 0; round < 3; ++round) {
        for (const Change& c : changes) {
            c.change();
            EXPECT_TRUE(c.seen()) << c.what << ", round " << round;
        }
    }
    // The steps ran one after another on this thread, so one connection served them all, and this
    // lease gets that connection with its prepared statements.
    std::lock_guard lease(database_.GetLock());
    EXPECT_GT(PreparedOnTheServer(database_), 5) << "the reads ran as prepared statements";
}

TEST_F(ReportingDatabaseTest, AKeptStatementInUseIsNotLentTwiceAndAFailedOneIsPreparedAfresh) {
    for (const char* name : {"a", "b", "c"}) database_.AddUser(name, "hash", false);
    // Held to the end of the test, so that all statements below meet on one connection and compete
    // for the same kept ones.
    std::lock_guard lease(database_.GetLock());
    const std::string text = "select Username from USERS where Username > ? order by Username";
    std::vector<std::string> pairs;
    {
        ReportingStatement outer(database_, text);
        outer.parameters.Text(std::string(""));
        outer.Execute();
        ODBCColumnReader rows(outer.statement);
        while (rows.Fetch()) {
            const std::string name = rows.Text();
            // The same text again while the outer one is being read.
            ReportingStatement inner(database_, text);
            // The outer statement has the kept one on loan with its cursor open. Lending it again
            // would close or overwrite the rows still being read, so the inner one runs
            // unprepared.
            EXPECT_FALSE(inner.prepared);
            inner.parameters.Text(name);
            inner.Execute();
            ODBCColumnReader later(inner.statement);
            while (later.Fetch()) pairs.push_back(name + later.Text());
        }
    }
    // The inner query lists the names after the outer one: for "a" it finds b and c, for "b" only
    // c, for "c" nothing.
    EXPECT_EQ(pairs, (std::vector<std::string>{"ab", "ac", "bc"}));
    const std::string insert = "insert into USERS(Username, PasswordHash, IsAdmin, Salted) values(?, 'h', 0, 1)";
    // Three runs of one text: the first succeeds, the second fails on the existing name, and the
    // third must succeed again, which it could not on a statement left in its failed state.
    for (const char* name : {"d", "a", "e"}) {  // "a" breaks the key
        ReportingStatement s(database_, insert);
        s.parameters.Text(std::string(name));
        if (std::string(name) == "a")
            EXPECT_THROW(s.Execute(), ODBCException);
        else
            EXPECT_NO_THROW(s.Execute()) << name;
    }
    EXPECT_TRUE(database_.GetExistsUser("e"));
    {
        // AddUser has already been prepared on this connection by the first loop, so the rollback
        // tests whether its kept statement can still be used afterwards.
        ODBCTransaction transaction(database_.GetHandle());
        database_.AddUser("rolled-back", "hash", false);
        transaction.Rollback();
    }
    EXPECT_FALSE(database_.GetExistsUser("rolled-back"));
    EXPECT_TRUE(database_.AddUser("after-rollback", "hash", false));
    EXPECT_TRUE(database_.GetExistsUser("after-rollback"));
}

// Each name counts on its own from 1, so taking two numbers for one leaves the next name's first
// number at 1. A name without a counter is an error, not a new counter.
TEST_F(ReportingDatabaseTest, NumbersAreNeverHandedOutTwice) {
    EXPECT_EQ(database_.TakeNextNumber("WEBREPORTS"), 1);
    EXPECT_EQ(database_.TakeNextNumber("WEBREPORTS"), 2);
    EXPECT_EQ(database_.TakeNextNumber("SCHEDULED_ACTIVITY"), 1);
    EXPECT_THROW(database_.TakeNextNumber("NOTHING"), ODBCException);
}

}  // namespace
