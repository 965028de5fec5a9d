// A second server joins a deployment VNTAdmin installed, run as a process:
// both databases name it, the root server of its machine learns its ID, and
// the filling service's replication cycle on the new server brings the
// master's deployment over.

#include "AdminTool/VNTAdmin/Tests/VNTAdminTestFixture.h"

#include "ReportIngest/Replication/Replicate.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"

namespace {

using namespace vntadmin_test;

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
    Interruptor never;
    Replicate(joined->GetODBCHandle(), progress->GetODBCHandle(), ReplicationSourceLogin(), never,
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

}  // namespace
