// The replication cycle over three server databases on the private instance,
// graph A - B - C (edges both ways): rows written in A reach C through B, with
// concurrent writers, interruptions, refused locks and operators' logins.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "Database/Interface/ODBCStatement.h"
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

    void RunCycle(ReplicationServerID id, Interruptor& interruptor) {
        Replicate(Database(id).Handle(), progress_[id - 1]->GetODBCHandle(), login_, interruptor, connector_);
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
    ReplicationSourceLogin login_;
    ReplicationSourceConnector connector_;
    TestOperatorNames names_;
};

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

}  // namespace
