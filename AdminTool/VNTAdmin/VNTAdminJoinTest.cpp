// A second server joins a deployment VNTAdmin installed, run as a process:
// both databases name it, the root server of its machine learns its ID, and
// the filling service's replication cycle on the new server brings the
// master's deployment over.

#include "AdminTool/VNTAdmin/Tests/VNTAdminTestFixture.h"

#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/PostgreSQLSession.h"
#include "ReportIngest/Replication/Replicate.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"

namespace {

using namespace vntadmin_test;

// VNTAdmin's exit status of a run the operator (or a refusal) cancelled.
constexpr int kRunCancelled = 3;

// A second server joins the installed deployment: its database is made with
// the next server ID, both databases name it with its edges to the master,
// the root server of its machine learns its ID, and the filling service's
// replication cycle on the new server brings the master's deployment over.
TEST_F(VNTAdminTest, ASecondServerJoinsAndReplicationReachesIt) {
    ASSERT_NO_FATAL_FAILURE(Install());
    TestDatabaseRole second(TestDatabaseRole::OwnDatabase);
    InstallOperatorLoginsForTest(second);
    WriteSecret(Path("second-password"), second.GetPassword() + "\n");
    test_support::ScriptedHTTPPeer secondRoot{{test_support::StatusReply(200, "Success")}};
    const PrivateDatabaseInstance& instance = EnsurePrivateDatabase();
    const std::string master = instance.host + "," + instance.port;
    ASSERT_EQ(VNTAdmin({"join",
                        "--database",
                        second.GetDatabase(),
                        "--user",
                        second.GetName(),
                        "--password-file",
                        Path("second-password"),
                        "--masthead",
                        Path("ActionSite.apxm"),
                        "--server-dns",
                        master,
                        "--server-url",
                        secondRoot.URL("/"),
                        "--master-server",
                        master,
                        "--master-database",
                        role_->GetDatabase(),
                        "--master-user",
                        role_->GetName(),
                        "--master-password-file",
                        Path("db-password")}),
              0)
        << output_;

    std::unique_ptr<DatabaseConnection> joined = second.Connect();
    const auto joinedText = [&joined](const std::string& sql) { return ::QueryColumn(*joined, sql).at(0); };
    EXPECT_EQ(GetServerID(*joined), 1u);
    EXPECT_EQ(QueryText("select URL from REPLICATION_SERVERS where ServerID = 1"), secondRoot.URL("/"));
    EXPECT_EQ(QueryText("select EdgeWeight from REPLICATION_EDGE_WEIGHTS where SrcServerID = 0 and DstServerID = 1"),
              "1");
    EXPECT_EQ(joinedText("select count(*) from REPLICATION_SERVERS where ServerID in (0, 1)"), "2");
    EXPECT_EQ(ConfigurationNumber(2, "Veroridira Dezovu", "ClientRegister", "ThisServerID", 0).GetValue(), 1u);
    EXPECT_EQ(joinedText("select count(*) from LOCAL_OBJECT_DEFS"), "0");

    // The cycle on the new server pulls the master's rows.
    std::unique_ptr<DatabaseConnection> progress = second.Connect();
    const std::unique_ptr<PostgreSQLSession> session =
        OpenSessionBeside(joined->GetODBCHandle(), joined->GetSettings());
    Interruptor never;
    Replicate({joined->GetODBCHandle(), *session}, progress->GetODBCHandle(), ReplicationSourceLogin(), never,
              [this](ReplicationServerID id, const ReplicationServer&) {
                  EXPECT_EQ(id, 0u);
                  return role_->Connect();
              });
    EXPECT_EQ(joinedText("select IsConnected::text || ':' || coalesce(LastError, '') from "
                         "REPLICATION_EDGE_CONNECTIVITY where SrcServerID = 0 and DstServerID = 1"),
              "1:");
    for (const char* table : {"LOCAL_OBJECT_DEFS", "SITENAMEMAP", "USERINFO"}) {
        const std::string count = std::string("select count(*) from ") + table;
        EXPECT_EQ(joinedText(count), QueryText(count)) << table;
    }
    EXPECT_EQ(joinedText("select IsMaster from USERINFO where Username = '" + admin_ + "'"), "1");
}

// Joins refused, each for a new server's database of its own, against the
// installed master: a deployment at its limit of servers, a master that is
// a replica itself, a master of another version and another gather URL (the
// last failing check's message alone), a wrong master password. Each ends
// the run as cancelled and writes nothing on the master; the ID just below
// the limit is still given.
TEST_F(VNTAdminTest, JoinsThatAreRefused) {
    ASSERT_NO_FATAL_FAILURE(Install());
    WriteSecret(Path("wrong-password"), "not the password\n");
    test_support::ScriptedHTTPPeer secondRoot{{test_support::StatusReply(200, "Success")}};
    const PrivateDatabaseInstance& instance = EnsurePrivateDatabase();
    const std::string master = instance.host + "," + instance.port;
    // A masthead of the same site certificate with another gather URL.
    ASSERT_EQ(VNTAdmin(Join({"masthead", "--port", std::to_string(server_.Port() + 1), "--output", Path("Other.apxm")},
                            SiteKey())),
              0)
        << output_;
    const auto join = [&](TestDatabaseRole& second, const std::string& masthead, const std::string& masterPassword) {
        WriteSecret(Path("second-password"), second.GetPassword() + "\n");
        return VNTAdmin({"join",
                         "--database",
                         second.GetDatabase(),
                         "--user",
                         second.GetName(),
                         "--password-file",
                         Path("second-password"),
                         "--masthead",
                         Path(masthead),
                         "--server-dns",
                         master,
                         "--server-url",
                         secondRoot.URL("/"),
                         "--master-server",
                         master,
                         "--master-database",
                         role_->GetDatabase(),
                         "--master-user",
                         role_->GetName(),
                         "--master-password-file",
                         Path(masterPassword)});
    };
    const std::string closing = "  Please make sure you are connecting to the correct master VNT Server.";
    const std::string notMaster =
        "The server you entered is not a master VNT Server.  You must connect to the master\nVNT Server in order to "
        "connect this server with the rest of you VNT deployment.";
    const std::string otherURL =
        "The VNT Server you entered has a different gather URL than the one used to install this server.";
    const std::string full = "VNTAdmin: Your VNT deployment has reached its maximum number of servers.";
    const std::string version = RequiredDatabaseVersion;

    struct Case {
        const char* what;
        std::vector<std::string> masterChanges;  // SQL on the master before the run
        std::string masthead;
        std::string password;
        std::vector<std::string> shown;     // texts the run writes
        std::vector<std::string> notShown;  // texts it must not write
    };
    const std::vector<Case> cases = {
        {"a master that is a replica",
         {"select update_adminfields('Z:masterDatabaseServerID', '5')"},
         "ActionSite.apxm",
         "db-password",
         {notMaster + closing},
         {otherURL}},
        {"the last failing check wins",
         {"select update_adminfields('Z:masterDatabaseServerID', '0')",
          "update DBINFO set Version = 'Viravoziri 1.96'"},
         "Other.apxm",
         "db-password",
         {otherURL + closing},
         {"database version", notMaster}},
        {"a wrong master password",
         {"update DBINFO set Version = '" + version + "'"},
         "ActionSite.apxm",
         "wrong-password",
         {"VNTAdmin: ", "password authentication failed"},
         {closing}},
        {"a deployment at its limit",
         {"insert into REPLICATION_SERVERS (ServerID, DNS, URL, IntervalSeconds, IsDeleted) values (124, 'full', "
          "'http://full/', 300, 0)"},
         "ActionSite.apxm",
         "db-password",
         {full},
         {closing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& sql : c.masterChanges) Execute(sql);
        const std::string serversBefore = QueryText(
            "select string_agg(ServerID::text, ',' order by ServerID) from "
            "REPLICATION_SERVERS");
        const std::string edgesBefore = QueryText("select count(*) from REPLICATION_EDGE_WEIGHTS");
        TestDatabaseRole second(TestDatabaseRole::OwnDatabase);
        InstallOperatorLoginsForTest(second);
        EXPECT_EQ(join(second, c.masthead, c.password), kRunCancelled) << output_;
        for (const std::string& text : c.shown)
            EXPECT_NE(output_.find(text), std::string::npos) << text << "\n" << output_;
        for (const std::string& text : c.notShown)
            EXPECT_EQ(output_.find(text), std::string::npos) << text << "\n" << output_;
        EXPECT_EQ(QueryText("select string_agg(ServerID::text, ',' order by ServerID) from REPLICATION_SERVERS"),
                  serversBefore);
        EXPECT_EQ(QueryText("select count(*) from REPLICATION_EDGE_WEIGHTS"), edgesBefore);
    }

    // One server below the limit: the new server takes the last free ID.
    Execute("delete from REPLICATION_SERVERS where ServerID = 124");
    Execute(
        "insert into REPLICATION_SERVERS (ServerID, DNS, URL, IntervalSeconds, IsDeleted) values (123, 'last', "
        "'http://last/', 300, 0)");
    TestDatabaseRole last(TestDatabaseRole::OwnDatabase);
    InstallOperatorLoginsForTest(last);
    ASSERT_EQ(join(last, "ActionSite.apxm", "db-password"), 0) << output_;
    EXPECT_EQ(GetServerID(*last.Connect()), 124u);
    EXPECT_EQ(ConfigurationNumber(2, "Veroridira Dezovu", "ClientRegister", "ThisServerID", 0).GetValue(), 124u);
    EXPECT_EQ(QueryText("select count(*) from REPLICATION_EDGE_WEIGHTS where EdgeWeight = 1 and ((SrcServerID = 0 and "
                        "DstServerID = 124) or (SrcServerID = 124 and DstServerID = 0))"),
              "2");
}

}  // namespace
