// Joining a replicated deployment: a new database registers with the
// deployment's master, takes the next free server ID, copies the replication
// topology and records its ID for the root server.

#include "AdminTool/Application/AdminApplication.h"
#include "AdminTool/Propagation/PropagationDriver.h"
#include "AdminTool/UserManagement/OperatorSigning.h"
#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/DatabaseVersion.h"
#include "Database/Queries/Computers/ComputerQueries.h"
#include "Database/Queries/Operators/Operators.h"
#include "Database/Queries/Replication/ReplicationTopology.h"
#include "Database/Queries/Replication/TopologyReplicators.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/Threads/Interruptor.h"
#include "Windows/Certificates/PrivateKeyFiles.h"

namespace {

// The first ID that is not given out: a highest ID of 123 lets the new server have 124, while a
// highest ID of 124 is refused.
constexpr unsigned kServerIDLimit = 125;

// The ODBC driver of the master's server when the entries name none.
constexpr const char* kDefaultMasterDriver = "PostgreSQL Unicode";

}  // namespace

// Called back by the connection dialog with the person's entries. It returns true with master
// holding the open connection; when it returns false, it has shown the reason and left no
// connection from this attempt in master.
bool CVNEAdminApp::ValidateMasterConnection(const MasterConnectionEntry& entry,
                                            std::unique_ptr<DatabaseConnection>& master) {
    DatabaseConnectionSettings parameters = DatabaseConnectionSettings::ForDriver(
        entry.server, entry.driver.empty() ? kDefaultMasterDriver : entry.driver, entry.userName, entry.password);
    parameters.Database = entry.database.empty() ? kDefaultDriverFormDatabase : entry.database;
    parameters.APP = "VNTAdmin";
    std::unique_ptr<DatabaseConnection> connection;
    try {
        connection = std::make_unique<DatabaseConnection>(parameters);
    } catch (...) {
        AdminMessage message;
        message.text = DescribeCurrentException();
        message.icon = AdminIcon::Error;
        ShowAdminMessage(message);
        return false;
    }
    master = std::move(connection);

    // The checks below run one after another, and each that fails replaces the text of the one
    // before. The person therefore sees one reason, the last found, and an empty text means that
    // all of them passed.
    std::string text;
    try {
        ::CheckDatabaseVersion(master->GetODBCHandle());
    } catch (const DatabaseNotInitialized&) {
        text = "The server you entered is not initialized.";
    } catch (const BadDatabaseVersion& bad) {
        text = "The server you entered has database version '" + bad.GetFoundVersion() + "'; expected version '" +
               bad.GetRequiredVersion() + "'.";
    }
    // A database is the master's when its own server ID equals the ID it records for the master.
    if (GetServerID(*master) != GetMasterServerID(*master)) {
        text =
            "The server you entered is not a master VNT Server.  You must connect to the master\nVNT Server in order "
            "to connect this server with the rest of you VNT deployment.";
    }
    ActionSiteMastheadItem ours;
    // Our masthead comes from the file, theirs from the master's database. The gather URL is what
    // shows that both belong to the same deployment.
    ours.Load(GetMastheadLocation());
    const MastheadItem theirs = LoadDatabaseMasthead(*master);
    if (ours.GetGatherURL() != theirs.GetGatherURL()) {
        text = "The VNT Server you entered has a different gather URL than the one used to install this server.";
    }
    if (text.empty()) return true;
    AdminMessage message;
    message.text = text + "  Please make sure you are connecting to the correct master VNT Server.";
    ShowAdminMessage(message);
    master.reset();
    return false;
}

// Registers the new server on the master first, then copies the topology down to the new database,
// and returns the ID taken. Changes made before an exception are not undone here: the steps run
// without a transaction around them.
std::uint8_t CVNEAdminApp::JoinReplicatedDeployment(DatabaseConnection& connection) {
    if (settings_.silent) throw ExceptionPL("The replication tables can't be silently initialized.");
    std::unique_ptr<DatabaseConnection> master;
    // The callback fills master by reference, so the connection that passed the checks is the one
    // used for all later steps.
    const bool connected = interaction_.ConnectToMaster(
        [&](const MasterConnectionEntry& entry) { return ValidateMasterConnection(entry, master); });
    if (!connected || !master) throw UserCancelled();

    const unsigned highest = GetMaxReplicationServerID(*master);
    if (highest + 1 >= kServerIDLimit) {
        AdminMessage message;
        message.text = "Your VNT deployment has reached its maximum number of servers.";
        message.icon = AdminIcon::Error;
        ShowAdminMessage(message);
        throw UserCancelled();
    }
    // The limit tested above keeps the number at 124 or less, so it fits in eight bits.
    const auto newID = static_cast<std::uint8_t>(highest + 1);
    const AutoX509 masterSite = ReadSiteCertificate(*master);

    // Users of the new database without a signed record get one, signed
    // with the site key (asked for once).
    std::vector<UserInfo> users;
    FetchUserInfos(connection.GetODBCHandle(), users, true);
    std::optional<SiteKeyChoice> key;
    for (const UserInfo& user : users) {
        if (!user.IsPasswordAbsent()) continue;
        // The key is asked for at the first user who needs it and kept for the rest. If no user
        // does, the person is never asked.
        if (!key) {
            key = interaction_.ChooseSiteKey(settings_.dataSourceName, settings_.databaseName, masterSite.Get());
            if (!key) throw UserCancelled();
        }
        const SiteSigningCredentials site(connection, key->keyLocation, key->password);
        ResignOperatorPassword(connection, user.GetUserName(), site.RecordSigner());
    }

    ReplicationServerMap servers;
    // The map holds the new server alone, with its DNS name and URL from the settings and an
    // interval of 300 seconds.
    servers.emplace(newID, ReplicationServer{settings_.databaseDNS, settings_.serverURL, TimeInterval::Seconds(300)});
    UpdateReplicationServers(master->GetODBCHandle(), servers);
    const std::uint8_t masterID = GetMasterServerID(*master);
    ReplicationEdgeMap edges;
    ReplicationEdge edge;
    edge.EdgeWeight = 1;
    // An edge has a direction, so the link needs two. With master 0 and new server 3 these are 0
    // to 3 and 3 to 0, both of weight 1.
    edges.emplace(ReplicationEdgeKey{masterID, newID}, edge);
    edges.emplace(ReplicationEdgeKey{newID, masterID}, edge);
    UpdateReplicationEdgeWeights(master->GetODBCHandle(), edges);

    // The new server and its two edges are already on the master at this point, so the person
    // edits a topology that includes them.
    interaction_.EditReplicationTopology(*master);

    // The copies below require an interruptor; nothing triggers this one, so they run to their end
    // or fail.
    Interruptor never;
    // Copying comes after the editing so that the new database receives the topology as the person
    // left it. All three calls read from the master's connection and write to the new one.
    ReplicateReplicationServers(master->GetODBCHandle(), connection.GetODBCHandle(), masterID, newID, never);
    ReplicateReplicationEdgeWeights(master->GetODBCHandle(), connection.GetODBCHandle(), masterID, newID, never);
    ReplicateReplicationEdgeConnectivity(master->GetODBCHandle(), connection.GetODBCHandle(), masterID, newID, never);

    // Written last, so that a failure in any earlier step leaves no new ID recorded for the root
    // server.
    WriteConfigurationNumber(2, "Veroridira Dezovu", "ClientRegister", "ThisServerID", newID);
    return newID;
}
