#include "ReportIngest/Replication/Replicate.h"

#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ServerURLs.h"
#include "Database/Queries/Replication/ReplicationTopology.h"
#include "ReportIngest/Queries/OperatorLookups.h"
#include "ReportIngest/Replication/ReplicateInternal.h"
#include "ReportIngest/Replication/ReplicationServerList.h"
#include "ReportIngest/Replication/ReplicationSources.h"
#include "ReportIngest/Replication/ReplicationSteps.h"
#include "ReportIngest/Replication/ReplicationTriggers.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Log/RequirementCheck.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/Stopwatch.h"
#include "Windows/Service/CrashHandling.h"

namespace {

constexpr const char* kInterruptedText = "Replication was interrupted to process local server database insertions.";
constexpr std::int64_t kNotificationPeriodMicroseconds = 3600000000LL;

struct NotificationTime {
    std::mutex mutex;
    Instant last;
};

NotificationTime& LastNotification() {
    static NotificationTime time;
    return time;
}

ReplicationServerID GetOwnServerID(SQLHDBC connection) {
    ODBCStatement statement(connection);
    statement.ExecuteDirect("select ServerID from DBINFO");
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) throw NothingReturnedFromQuery();
    return columns.TinyInteger();
}

ZonedTime NowAtZero() { return ZonedTime::FromInstant(GetCurrentInstant(), 0); }

using SourceConnections = std::map<ReplicationServerID, std::shared_ptr<DatabaseConnection>>;

void AttemptConnection(const ReplicationSourceConnector& connector, ReplicationServerID id,
                       const ReplicationServer& server, std::shared_ptr<DatabaseConnection>& entry,
                       ReplicationEdge& edge) {
    try {
        entry = connector(id, server);
        edge.IsConnected = true;
        edge.LastError.clear();
    } catch (...) {
        LogStream("critical") << "Replication connection attempt failed for server '" << server.DNS
                              << "': " << DescribeCurrentException();
        entry.reset();
        edge.IsConnected = false;
        edge.LastError = DescribeExceptionWithTime();
        edge.LastReplicationTime = NowAtZero();
    }
}

// One step, timed and logged; its progress text goes on the progress
// connection only when it applied rows.
template <typename Step>
void RunReplicationStep(Step&& step, const char* name, SQLHDBC progress, const ReplicationEdge& edge,
                        ReplicationServerID sourceID, ReplicationServerID destinationID, std::uint32_t& counter,
                        bool& applied, Interruptor& interruptor) {
    Stopwatch stopwatch;
    stopwatch.Start();
    const std::uint32_t rows = step();
    stopwatch.Stop();
    applied = rows != 0;
    if (rows != 0) {
        const std::int64_t milliseconds = stopwatch.GetElapsed().GetMicroseconds() / 1000;
        LogStream("performance") << "Replicate" << name << ": " << rows << " rows in " << milliseconds << " ms";
        if (milliseconds != 0) {
            LogStream("performance") << static_cast<std::uint64_t>(rows) * 1000 /
                                            static_cast<std::uint64_t>(milliseconds)
                                     << " rows/sec";
        }
        ReplicationEdgeMap update;
        ReplicationEdge& record = update[{sourceID, destinationID}] = edge;
        record.IsConnected = true;
        record.LastError = std::string("Completed Table ") + name + " (" + std::to_string(counter) + " of " +
                           std::to_string(GetReplicationSteps().size()) + "): " + std::to_string(rows) + " rows in " +
                           std::to_string(milliseconds) + " ms";
        UpdateEdgeConnectivity(progress, update);
    }
    ++counter;
    interruptor.Check();
}

}  // namespace

DatabaseConnectionSettings MakeSourceConnectionSettings(const ReplicationSourceLogin& login,
                                                        const ReplicationServer& server) {
    DatabaseConnectionSettings settings =
        DatabaseConnectionSettings::ForDriver(server.DNS, login.driver, login.user, "");
    settings.Database = login.database;
    settings.SSLMode = login.sslMode;
    settings.PasswordFile = login.passwordFile;
    settings.APP = "ReportIngest replication";
    return settings;
}

void ResetReplicationNotificationTime() {
    std::lock_guard<std::mutex> lock(LastNotification().mutex);
    LastNotification().last = Instant();
}

void ReplicateFromSource(const ReplicationDestination& destination, SQLHDBC progress, SQLHDBC source,
                         const ReplicationEdge& edge, ReplicationServerID destinationID, ReplicationServerID sourceID,
                         bool& siteNames, Interruptor& interruptor) {
    const SQLHDBC connection = destination.connection;
    CheckDBMSVersions(source, connection);
    CheckDatabaseVersion(source);
    CheckActionSiteEpochs(source, connection);
    ExecuteSQLStatement(connection, "select fixDatabaseIfRestored()");
    PublishReplicationSequences(source, connection);

    std::uint32_t counter = 1;
    for (const ReplicationStep& step : GetReplicationSteps()) {
        bool applied = false;
        if (step.replicate == nullptr) {
            RunReplicationStep(
                [&] { return ReplicateActionSiteContent(source, connection, sourceID, destinationID, edge); },
                step.name, progress, edge, sourceID, destinationID, counter, applied, interruptor);
        } else {
            RunReplicationStep(
                [&] { return step.replicate(source, destination, sourceID, destinationID, interruptor); }, step.name,
                progress, edge, sourceID, destinationID, counter, applied, interruptor);
        }
        if (applied && std::string(step.name) == "Sitenames") siteNames = true;
    }
}

void Replicate(const ReplicationDestination& local, SQLHDBC progress, const ReplicationSourceLogin& login,
               Interruptor& interruptor, const ReplicationSourceConnector& givenConnector) {
    const SQLHDBC first = local.connection;
    const ReplicationServerID ownID = GetOwnServerID(first);
    ReplicationGraph graph = GetReplicationGraph(first);
    if (!graph.IsReplicationDue(ownID)) return;

    const ReplicationSourceConnector connector =
        givenConnector ? givenConnector : [&login](ReplicationServerID, const ReplicationServer& server) {
            return std::make_unique<DatabaseConnection>(MakeSourceConnectionSettings(login, server));
        };

    // Every incoming edge gets its entry before any attempt starts, so the
    // map's shape stays fixed while the threads write their own entries.
    SourceConnections connections;
    std::vector<std::thread> attempts;
    for (auto& [key, edge] : graph.Edges) {
        if (key.DstServerID != ownID) continue;
        connections[key.SrcServerID];
    }
    for (auto& [key, edge] : graph.Edges) {
        if (key.DstServerID != ownID) continue;
        const ReplicationServer server = graph.GetServer(key.SrcServerID);
        std::shared_ptr<DatabaseConnection>& entry = connections[key.SrcServerID];
        ReplicationEdge& edgeRecord = edge;
        const ReplicationServerID sourceID = key.SrcServerID;
        attempts.emplace_back([&connector, sourceID, server, &entry, &edgeRecord] {
            AttemptConnection(connector, sourceID, server, entry, edgeRecord);
        });
    }
    for (std::thread& attempt : attempts) attempt.join();

    std::set<ReplicationServerID> remaining = GetReplicationSources(graph, ownID);
    std::set<ReplicationServerID> attempted;
    ReplicationEdgeMap updates;
    bool replicated = false;
    bool interrupted = false;
    bool siteNames = false;
    while (!remaining.empty() && !interrupted) {
        const ReplicationServerID source = *remaining.begin();
        remaining.erase(remaining.begin());
        ReplicationEdge& edge = graph.GetEdge({source, ownID});
        const auto connection = connections.find(source);
        if (connection == connections.end() || !connection->second) {
            LogRequirementFailure("connections[ srcServerID ]", __FILE__, __LINE__);
            continue;
        }
        const ReplicationServer& server = graph.GetServer(source);
        LogStream("performance") << "Replicating from " << server.DNS;
        try {
            RunWithCrashHandling([&] {
                ReplicateFromSource(local, progress, connection->second->GetODBCHandle(), edge, ownID, source,
                                    siteNames, interruptor);
            });
            connection->second.reset();
            edge.IsConnected = true;
            edge.LastError.clear();
            edge.LastReplicationTime = NowAtZero();
            replicated = true;
        } catch (const StopRequest&) {
            edge.IsConnected = true;
            edge.LastError = kInterruptedText;
            replicated = true;
            interrupted = true;
        } catch (...) {
            LogStream("critical") << "Replication failed for server '" << server.DNS
                                  << "': " << DescribeCurrentException();
            edge.IsConnected = false;
            edge.LastError = DescribeExceptionWithTime();
            edge.LastReplicationTime = NowAtZero();
            connection->second.reset();
            std::set<ReplicationServerID> again = GetReplicationSources(graph, ownID);
            for (ReplicationServerID done : attempted) again.erase(done);
            again.erase(source);
            remaining = std::move(again);
        }
        updates[{source, ownID}] = edge;
        attempted.insert(source);
    }
    // Failed attempts and edges still marked disconnected are written too.
    for (const auto& [key, edge] : graph.Edges) {
        if (key.DstServerID == ownID && !edge.IsConnected) updates.emplace(key, edge);
    }
    UpdateEdgeConnectivity(first, updates);

    bool notify = replicated;
    const Instant now = GetCurrentInstant();
    {
        std::lock_guard<std::mutex> lock(LastNotification().mutex);
        if ((now - LastNotification().last).GetMicroseconds() > kNotificationPeriodMicroseconds) notify = true;
    }
    if (notify) {
        const ReplicationServer& own = graph.GetServer(ownID);
        Replication::ReplicationServerList list;
        for (const auto& [id, server] : graph.Servers) {
            list.AddServer(id, server.URL, own.Interval, GetReplicationNextHop(graph, ownID, id));
        }
        for (const auto& [key, edge] : graph.Edges) {
            if (key.DstServerID != ownID) continue;
            list.SetConnected(key.SrcServerID, edge.IsConnected && attempted.count(key.SrcServerID) != 0);
        }
        SendTriggerReplicate(list, GetOwnServerURL(first).ToString());
        std::lock_guard<std::mutex> lock(LastNotification().mutex);
        LastNotification().last = GetCurrentInstant();
    }
    if (siteNames) TriggerSiteLoader(GetOwnServerURL(first).ToString());
}
