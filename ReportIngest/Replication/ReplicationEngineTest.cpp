// The replication cycle over three server databases on the private instance,
// graph A - B - C (edges both ways): rows written in A reach C through B, with
// concurrent writers, interruptions, refused locks and operators' logins.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/PostgreSQLSession.h"
#include "Database/Locks/ApplicationLocksInternal.h"
#include "Database/Locks/ReplicationLock.h"
#include "Database/Queries/Operators/OperatorTestSupport.h"
#include "Database/Queries/Operators/Operators.h"
#include "Database/Queries/Replication/ReplicationTestSupport.h"
#include "Database/Queries/Replication/ReplicationTopology.h"
#include "ReportIngest/Replication/Replicate.h"
#include "ReportIngest/Replication/ReplicateInternal.h"
#include "ReportIngest/Replication/ReplicationSteps.h"
#include "ReportIngest/Replication/ReplicationStepsInternal.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"

namespace {

constexpr ReplicationServerID A = 1, B = 2, C = 3;

std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The signed user record as a text-mode S/MIME signer makes it: the lines
// canonicalised to CR LF, signed over those bytes.
std::string SignRecord(CommandLinePKI& pki, const CommandLinePKI::Identity& signer, const std::string& text) {
    std::string canonical;
    for (char c : text) {
        if (c == '\n') canonical += '\r';
        canonical += c;
    }
    return pki.Sign(canonical, signer, {&pki.Authority()});
}

// Asks the work to stop at the n-th question.
class StopAtQuestion : public Interruptor {
public:
    explicit StopAtQuestion(int n) : n_(n) {}
    void Check() override {
        if (++asked_ == n_) throw StopRequest();
    }

private:
    int n_;
    int asked_ = 0;
};

class ReplicationEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        MastheadTrustAnchors::GetInstance() = pki_.GetAnchors();
        a_.AddActionSite();
        a_.AddDeployment(pki_.MakeMastheadText("http://server:52311/cgi-bin/vngather.exe/actionsite", {}),
                         ReadText(pki_.Site().certificatePath));
        ReplicationGraph graph;
        for (ServerDatabase* db : {&a_, &b_, &c_}) {
            graph.Servers[db->GetServerID()] =
                ReplicationServer{"db" + std::to_string(db->GetServerID()), root_.URL() + "/", TimeInterval()};
        }
        graph.Edges[{A, B}].EdgeWeight = 1;
        graph.Edges[{B, A}].EdgeWeight = 1;
        graph.Edges[{B, C}].EdgeWeight = 1;
        graph.Edges[{C, B}].EdgeWeight = 1;
        for (ServerDatabase* db : {&a_, &b_, &c_}) {
            UpdateReplicationGraph(db->Handle(), graph);
            InstallOperatorLoginsForTest(db->Role());
            progress_.push_back(db->Connect());
        }
        connector_ = [this](ReplicationServerID id, const ReplicationServer&) { return Database(id).Connect(); };
        ResetReplicationNotificationTime();
    }

    ServerDatabase& Database(ReplicationServerID id) { return id == A ? a_ : id == B ? b_ : c_; }
    // A server's database as its cycle writes it: the connection and a
    // session beside it.
    ReplicationDestination Local(ReplicationServerID id) {
        std::unique_ptr<PostgreSQLSession>& session = sessions_[id];
        if (!session) session = OpenSessionBeside(Database(id).Handle(), Database(id).Connection().GetSettings());
        return {Database(id).Handle(), *session};
    }

    void RunCycle(ReplicationServerID id, Interruptor& interruptor) {
        Replicate(Local(id), progress_[id - 1]->GetODBCHandle(), login_, interruptor, connector_);
    }
    void RunCycle(ReplicationServerID id) {
        Interruptor never;
        RunCycle(id, never);
    }

    std::string Edge(ReplicationServerID at, ReplicationServerID source, const char* column) {
        return Database(at).QueryText(std::string("select coalesce(") + column +
                                      "::text, 'NULL') from REPLICATION_EDGE_CONNECTIVITY where SrcServerID = " +
                                      std::to_string(source) + " and DstServerID = " + std::to_string(at));
    }

    CommandLinePKI pki_;
    test_support::ScriptedHTTPPeer root_{{test_support::StatusReply(200, "Success")}};
    ServerDatabase a_{A};
    ServerDatabase b_{B};
    ServerDatabase c_{C};
    std::vector<std::unique_ptr<DatabaseConnection>> progress_;
    std::map<ReplicationServerID, std::unique_ptr<PostgreSQLSession>> sessions_;
    ReplicationSourceLogin login_;
    ReplicationSourceConnector connector_;
    TestOperatorNames names_;
};

}  // namespace

TEST_F(ReplicationEngineTest, RowsWrittenInAReachCThroughB) {
    const std::string admin = names_.Make("Admin");
    CreateOperator(a_.Connection(), admin, "admin pw", true, 1, pki_.Site().certificate.Get(),
                   [this](const std::string& text) { return SignRecord(pki_, pki_.Site(), text); });
    a_.Execute(
        "insert into COMPUTERS (ComputerID, LastReportTime, ReportNumber) values (11, '2024-03-04 05:06:07.250', "
        "4000000000), (12, '2024-03-04 05:06:07', 2)");
    a_.Execute(
        "insert into QUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, "
        "ResultsCount, ResultsText, ReportNumber) values (1, 100, 1, 11, 0, 1, 2, " +
        ServerDatabase::Literal(admin + "\nnobody") +
        ", 5), (1, 7, 1, 11, 0, 0, 1, 'short', 5), (1, 7, 2, 11, 0, 0, 1, NULL, 5)");
    a_.Execute(
        "insert into LONGQUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, ResultsText) values "
        "(1, 7, 2, 11, repeat('x', 9000))");
    a_.Execute(
        "insert into SITENAMEMAP (SiteID, SiteURL, Sitename, UndecoratedSitename, Masthead, SubscribeSMIME, "
        "UnsubscribeSMIME, ModificationTime, IsDeleted, ManyVersion) values (5, 'http://news/', 'News__3', "
        "'News', 'm', '', '', '2024-01-01', 0, '\\x00000001'::bytea)");
    a_.Execute(
        "insert into ACTION_COMMENTS (ActionID, CommentTime, Username, IsDeleted, RowID, Comment) values (9, "
        "'2024-01-01', 'op', 0, 1, 'looks fine')");
    a_.Execute(
        "insert into LOCAL_OBJECT_DEFS (ID, IsPatchel, Version, ParentID, CreationTime, UserName, ContentType, "
        "Name) values (200, 1, '\\x00000002'::bytea, 0, '2024-01-01', 'op', 0, 'fix')");
    a_.Execute(
        "insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion) values ('ActionSite', "
        "200, 1, '\\x00000002'::bytea, '\\x00000001'::bytea)");
    a_.Execute(
        "insert into BLOBFIELDS (Sitename, ID, IsPatchel, Version, FieldName, FieldNumber, FieldContents) "
        "values ('ActionSite', 200, 1, '\\x00000002'::bytea, '__BLOB', 0, '\\x00ff'::bytea)");

    RunCycle(B);
    RunCycle(C);

    EXPECT_EQ(c_.QueryText("select string_agg(ComputerID || ':' || ReportNumber || ':' || OriginServerID || ':' || "
                           "LastReportTime, ' ' order by ComputerID) from COMPUTERS"),
              "11:4000000000:1:2024-03-04 05:06:07.25 12:2:1:2024-03-04 05:06:07");
    EXPECT_EQ(c_.QueryText("select length(ResultsText) from LONGQUESTIONRESULTS where PropertyID = 2"), "9000");
    EXPECT_EQ(c_.QueryText("select ResultsText from QUESTIONRESULTS where AnalysisID = 7 and PropertyID = 1"), "short");
    EXPECT_EQ(c_.QueryText("select Sitename from SITENAMEMAP where SiteID = 5"), "News__0");
    EXPECT_EQ(c_.QueryText("select Comment from ACTION_COMMENTS"), "looks fine");
    EXPECT_EQ(c_.QueryText("select encode(FieldContents, 'hex') from BLOBFIELDS where ID = 200"), "00ff");
    EXPECT_EQ(c_.QueryText("select count(*) from LOCAL_OBJECT_DEFS where ID in (0, 100, 200)"), "3");
    // The administrators' result names an operator C knows.
    EXPECT_EQ(c_.QueryText("select count(*) from COMPUTER_ADMINISTRATORS A join USERINFO U on U.UserID = A.UserID "
                           "where A.ComputerID = 11 and U.Username = " +
                           ServerDatabase::Literal(admin)),
              "1");
    EXPECT_TRUE(CanLogIn(c_.Role().GetDatabase(), admin, "admin pw"));

    // Each destination recorded its sources' edges as replicated.
    EXPECT_EQ(Edge(C, B, "IsConnected"), "1");
    EXPECT_EQ(Edge(C, B, "LastError"), "");
    EXPECT_NE(Edge(C, B, "LastReplicationTime"), "NULL");
    EXPECT_EQ(Edge(B, A, "LastError"), "");
    // C had no action site yet when B asked it: that edge records the failure.
    EXPECT_EQ(Edge(B, C, "IsConnected"), "0");
    EXPECT_NE(Edge(B, C, "LastError"), "");

    // The root server heard the server lists and, as site names came, the
    // site loader trigger.
    const auto requests = root_.WaitForRequests(4, std::chrono::milliseconds(20000));
    int lists = 0;
    int triggers = 0;
    for (const auto& request : requests) {
        if (request.rfind("POST /clientregister?RequestType=TriggerReplicate", 0) == 0) ++lists;
        if (request.rfind("GET /VNTGatherMirrorNew/-triggersiteloader?forwardtrigger", 0) == 0) ++triggers;
    }
    EXPECT_EQ(lists, 2);
    EXPECT_EQ(triggers, 2);

    // Once C holds the action site, B's next cycle reaches it; a cycle that
    // replicated sends the list again, and without new site names no trigger.
    RunCycle(B);
    EXPECT_EQ(Edge(B, C, "IsConnected"), "1");
    EXPECT_EQ(Edge(B, C, "LastError"), "");
    const auto again = root_.WaitForRequests(5, std::chrono::milliseconds(20000));
    ASSERT_EQ(again.size(), 5u);
    EXPECT_EQ(again[4].rfind("POST /clientregister?RequestType=TriggerReplicate", 0), 0u);
    EXPECT_EQ(root_.WaitForRequests(6, std::chrono::milliseconds(500)).size(), 5u);
}

TEST_F(ReplicationEngineTest, ConcurrentWritersLoseNothing) {
    // A writer commits 150 transactions of ten rows while cycles run on B
    // and C; transactions of several rows commit in another order than the
    // row versions they drew.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::unique_ptr<DatabaseConnection> connection = a_.Connect();
        for (int id = 1000; id < 1150; ++id) {
            ExecuteSQLStatement(connection->GetODBCHandle(),
                                "insert into COMPUTERS (ComputerID, LastReportTime, ReportNumber) select g, "
                                "'2024-01-01', 1 from generate_series(" +
                                    std::to_string(id * 10) + ", " + std::to_string(id * 10 + 9) + ") g");
        }
        done = true;
    });
    int rounds = 0;
    do {
        RunCycle(B);
        RunCycle(C);
        ++rounds;
    } while (!done.load());
    writer.join();
    RunCycle(B);
    RunCycle(C);
    const std::string all = "select count(*) || ':' || coalesce(sum(ComputerID), 0) from COMPUTERS";
    EXPECT_EQ(a_.QueryText(all), "1500:16124250");
    EXPECT_EQ(b_.QueryText(all), a_.QueryText(all)) << rounds << " rounds during the writes";
    EXPECT_EQ(c_.QueryText(all), a_.QueryText(all));
}

TEST_F(ReplicationEngineTest, AnInterruptedCycleResumesWithoutSkipping) {
    a_.Execute(
        "insert into COMPUTERS (ComputerID, LastReportTime, ReportNumber) select g, '2024-01-01', 1 from "
        "generate_series(1, 450) g");
    // The first questions come after steps without rows; the stop comes
    // inside the COMPUTERS step at its first hundred rows.
    int questions = 0;
    {
        StopAtQuestion count(1000000);
        RunCycle(B, count);
    }
    b_.Execute("delete from COMPUTERS");
    b_.Execute("delete from REPLICATION_SEQUENCES where TableName = 'COMPUTERS'");
    (void)questions;
    StopAtQuestion stop(16);  // 14 steps, then the first hundred COMPUTERS rows
    RunCycle(B, stop);
    EXPECT_EQ(Edge(B, A, "LastError"), "Replication was interrupted to process local server database insertions.");
    EXPECT_EQ(Edge(B, A, "IsConnected"), "1");
    const int first = std::stoi(b_.QueryText("select count(*) from COMPUTERS"));
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 450);
    RunCycle(B);
    EXPECT_EQ(b_.QueryText("select count(*) from COMPUTERS"), "450");
    EXPECT_EQ(Edge(B, A, "LastError"), "");
}

TEST_F(ReplicationEngineTest, ASourceThatFailsIsRecordedAndTheOthersGoOn) {
    a_.Execute("insert into COMPUTERS (ComputerID, LastReportTime, ReportNumber) values (1, '2024-01-01', 1)");
    CapturedLines record;
    LogWriterRegistration registration(
        std::make_unique<CapturingLogWriter>(record, std::initializer_list<std::string>{"critical"}));
    {
        // Another replication holds B's COMPUTERS table.
        std::unique_ptr<DatabaseConnection> other = b_.Connect();
        auto held = ReplicationLock::Exclusive(other->GetODBCHandle(), "COMPUTERS");
        RunCycle(B);
    }
    EXPECT_EQ(Edge(B, A, "IsConnected"), "0");
    EXPECT_NE(Edge(B, A, "LastError").find("A replication lock request for COMPUTERS (Exclusive) timed out. - "),
              std::string::npos);
    // The steps before the failure stayed: the admin fields came.
    EXPECT_EQ(b_.QueryText("select count(*) from ADMINFIELDS where FieldName = 'Masthead'"), "1");
    EXPECT_EQ(b_.QueryText("select count(*) from COMPUTERS"), "0");
    LogManager::Instance().Flush();
    bool logged = false;
    for (const std::string& line : record.Lines()) {
        if (line.rfind("Replication failed for server 'db1': A replication lock request for COMPUTERS", 0) == 0) {
            logged = true;
        }
    }
    EXPECT_TRUE(logged);

    // C takes the action site from B, so B can replicate from C below.
    RunCycle(C);

    // A source that cannot be reached: its edge keeps the attempt's error.
    connector_ = [this](ReplicationServerID id,
                        const ReplicationServer& server) -> std::unique_ptr<DatabaseConnection> {
        if (id == A) throw ExceptionPL("no route to " + server.DNS);
        return Database(id).Connect();
    };
    RunCycle(B);
    EXPECT_EQ(Edge(B, A, "IsConnected"), "0");
    EXPECT_EQ(Edge(B, A, "LastError").rfind("no route to db1 - ", 0), 0u);
    EXPECT_EQ(Edge(B, C, "IsConnected"), "1");

    // An action site of another epoch.
    c_.Execute("update LOCAL_OBJECT_DEFS set CreationTime = '2020-01-01 00:00:00' where ID = 0 and IsPatchel = 0");
    RunCycle(C);
    EXPECT_EQ(Edge(C, B, "IsConnected"), "0");
    EXPECT_EQ(Edge(C, B, "LastError").rfind("epochs do not match - ", 0), 0u);
}

TEST_F(ReplicationEngineTest, OperatorsAndTheirLoginsFollowTheirSignedRecords) {
    const std::string name = names_.Make();
    const UserRecordSigner signBySite = [this](const std::string& text) { return SignRecord(pki_, pki_.Site(), text); };
    // C's database lets in only the logins granted to it.
    c_.Role().ExecuteAsAdministrator("REVOKE CONNECT ON DATABASE " + c_.Role().GetDatabase() + " FROM PUBLIC");
    CreateOperator(a_.Connection(), name, "first pw", false, 2, pki_.Site().certificate.Get(), signBySite);
    EXPECT_FALSE(CanLogIn(c_.Role().GetDatabase(), name, "first pw"));
    RunCycle(B);
    RunCycle(C);
    EXPECT_TRUE(CanLogIn(c_.Role().GetDatabase(), name, "first pw"));

    // A record signed by someone the masthead does not authorize moves the
    // row but not the login.
    CommandLinePKI stranger("Stranger");
    const std::string other = names_.Make("Other");
    CreateOperator(a_.Connection(), other, "pw", false, 2, nullptr,
                   [&](const std::string& text) { return SignRecord(stranger, stranger.Site(), text); });
    RunCycle(B);
    RunCycle(C);
    EXPECT_EQ(c_.QueryText("select count(*) from USERINFO where Username = " + ServerDatabase::Literal(other)), "1");
    EXPECT_FALSE(CanLogIn(c_.Role().GetDatabase(), other, "pw"));

    DeleteOperator(a_.Connection(), name, signBySite);
    RunCycle(B);
    RunCycle(C);
    EXPECT_EQ(c_.QueryText("select IsDeleted from USERINFO where Username = " + ServerDatabase::Literal(name)), "1");
    EXPECT_FALSE(CanLogIn(c_.Role().GetDatabase(), name, "first pw"));
}

TEST_F(ReplicationEngineTest, AnEpochIsMovedForwardAndAMissingOneIsPassedOver) {
    Interruptor never;
    a_.Execute("update DBINFO set DatabaseEpoch = '2030-01-01 00:00:00.5'");
    EXPECT_EQ(ReplicateDatabaseEpoch(a_.Handle(), b_.Handle(), A, B, never), 1u);
    EXPECT_EQ(b_.QueryText("select DatabaseEpoch from DBINFO"), "2030-01-01 00:00:00.5");
    EXPECT_EQ(ReplicateDatabaseEpoch(a_.Handle(), b_.Handle(), A, B, never), 0u);
    a_.Execute("alter table DBINFO alter column DatabaseEpoch drop not null");
    a_.Execute("update DBINFO set DatabaseEpoch = NULL");
    EXPECT_EQ(ReplicateDatabaseEpoch(a_.Handle(), b_.Handle(), A, B, never), 0u);
}

// The reserved property "Client Administrators" of step 18 makes each
// computer's administrators on the destination exactly the operators its
// result names, one a line, whether the result came in QUESTIONRESULTS or,
// too long for it, in LONGQUESTIONRESULTS.
TEST_F(ReplicationEngineTest, ClientAdministratorsResultsBecomeTheComputersAdministrators) {
    const std::string admin = names_.Make("Admin");
    const std::string other = names_.Make("Other");
    for (const std::string& name : {admin, other}) {
        CreateOperator(a_.Connection(), name, "pw", false, 2, pki_.Site().certificate.Get(),
                       [this](const std::string& text) { return SignRecord(pki_, pki_.Site(), text); });
    }
    RunCycle(B);  // the operators and the action site's reserved analyses reach B
    const std::string adminID =
        b_.QueryText("select UserID from USERINFO where Username = " + ServerDatabase::Literal(admin));
    const std::string otherID =
        b_.QueryText("select UserID from USERINFO where Username = " + ServerDatabase::Literal(other));

    struct Case {
        int computer;
        std::string text;
        bool isLong;             // too long for QUESTIONRESULTS
        std::string previously;  // an administrator B had before, "" for none
        std::string expected;    // the administerable UserIDs afterwards, in order
    };
    const std::string padding(8000, 'x');
    const std::vector<Case> cases = {
        {21, admin + "\n" + other + "\nnobody", false, "",
         std::min(adminID, otherID) + " " + std::max(adminID, otherID)},
        {22, "nobody\n\n", false, adminID, ""},
        {23, admin + "\r\n" + other + "\r", false, otherID, ""},
        {24, other + "\n" + padding, true, adminID, otherID},
    };
    for (const Case& c : cases) {
        const std::string computer = std::to_string(c.computer);
        a_.Execute("insert into COMPUTERS (ComputerID, LastReportTime, ReportNumber) values (" + computer +
                   ", '2024-03-04 05:06:07', 3)");
        a_.Execute(
            "insert into QUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, "
            "ResultsCount, ResultsText, ReportNumber) values (1, 100, 1, " +
            computer + ", 0, 1, 2, " + (c.isLong ? std::string("NULL") : ServerDatabase::Literal(c.text)) + ", 3)");
        if (c.isLong) {
            a_.Execute(
                "insert into LONGQUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, ResultsText) values "
                "(1, 100, 1, " +
                computer + ", " + ServerDatabase::Literal(c.text) + ")");
        }
        if (!c.previously.empty()) {
            b_.Execute("insert into COMPUTER_ADMINISTRATORS (ComputerID, UserID, IsAdministerable) values (" +
                       computer + ", " + c.previously + ", 1)");
        }
    }
    RunCycle(B);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.computer);
        EXPECT_EQ(b_.QueryText("select coalesce(string_agg(UserID::text, ' ' order by UserID::text), '') from "
                               "COMPUTER_ADMINISTRATORS where IsAdministerable = 1 and ComputerID = " +
                               std::to_string(c.computer)),
                  c.expected);
    }
    EXPECT_EQ(b_.QueryText("select length(ResultsText) from LONGQUESTIONRESULTS where ComputerID = 24"),
              std::to_string(cases[3].text.size()));
}

// Step 7 takes the action site's lock on the database of the lower server
// ID first, whichever of the two is the source: while the other database's
// lock is held elsewhere, the step waits holding the first one's lock.
TEST_F(ReplicationEngineTest, TheActionSiteStepLocksTheLowerServerIDFirst) {
    struct Case {
        const char* what;
        ServerDatabase* source;
        ServerDatabase* destination;
        const char* heldMode;  // the lock the step holds on A (the lower ID) while it waits
    };
    const Case cases[] = {
        {"the source has the lower ID", &a_, &b_, kApplicationLockShared},
        {"the destination has the lower ID", &b_, &a_, kApplicationLockExclusive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<DatabaseConnection> blocker = b_.Connect();
        ASSERT_EQ(GetApplicationLock(blocker->GetODBCHandle(), "SiteLock_ActionSite", kApplicationLockExclusive,
                                     kApplicationLockOwnerSession, 0),
                  kApplicationLockGranted);
        std::unique_ptr<DatabaseConnection> source = c.source->Connect();
        std::unique_ptr<DatabaseConnection> destination = c.destination->Connect();
        // The step's connection to B is the one that will wait.
        ODBCStatement pidQuery((c.source == &b_ ? source : destination)->GetODBCHandle());
        pidQuery.ExecuteDirect("select pg_backend_pid()");
        ASSERT_TRUE(pidQuery.Fetch());
        std::string pid;
        pidQuery.GetStringData(1, pid);
        pidQuery.CloseCursor();

        std::exception_ptr failure;
        std::thread step([&] {
            try {
                ReplicateActionSiteContent(source->GetODBCHandle(), destination->GetODBCHandle(),
                                           c.source->GetServerID(), c.destination->GetServerID(), ReplicationEdge());
            } catch (...) {
                failure = std::current_exception();
            }
        });
        // The step's connection to B waits for the lock (proved by the
        // server's lock table; the bound only stops a hang).
        bool waiting = false;
        for (int round = 0; round < 6000 && !waiting; ++round) {
            waiting = b_.QueryText(
                          "select count(*) from pg_locks where not granted and locktype = 'advisory' and "
                          "pid = " +
                          pid) != "0";
            if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(waiting);
        // Meanwhile A's lock is the step's: a writer cannot take it, and a
        // reader only when the step holds it shared.
        std::unique_ptr<DatabaseConnection> probe = a_.Connect();
        const bool writable =
            GetApplicationLock(probe->GetODBCHandle(), "SiteLock_ActionSite", kApplicationLockExclusive,
                               kApplicationLockOwnerSession, 0) == kApplicationLockGranted;
        // (Given back at once, or the step would wait for the probe.)
        if (writable)
            ReleaseApplicationLock(probe->GetODBCHandle(), "SiteLock_ActionSite", kApplicationLockOwnerSession);
        EXPECT_FALSE(writable);
        const bool readable = GetApplicationLock(probe->GetODBCHandle(), "SiteLock_ActionSite", kApplicationLockShared,
                                                 kApplicationLockOwnerSession, 0) == kApplicationLockGranted;
        if (readable)
            ReleaseApplicationLock(probe->GetODBCHandle(), "SiteLock_ActionSite", kApplicationLockOwnerSession);
        EXPECT_EQ(readable, std::string(c.heldMode) == kApplicationLockShared);

        EXPECT_EQ(ReleaseApplicationLock(blocker->GetODBCHandle(), "SiteLock_ActionSite", kApplicationLockOwnerSession),
                  kApplicationLockReleased);
        step.join();
        EXPECT_EQ(failure, nullptr);
        // Done, the step has let both locks go.
        EXPECT_EQ(GetApplicationLock(probe->GetODBCHandle(), "SiteLock_ActionSite", kApplicationLockExclusive,
                                     kApplicationLockOwnerSession, 0),
                  kApplicationLockGranted);
        ReleaseApplicationLock(probe->GetODBCHandle(), "SiteLock_ActionSite", kApplicationLockOwnerSession);
    }
}
