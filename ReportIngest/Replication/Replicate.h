#pragma once
// One replication cycle: brings into the local server database the rows that
// the other servers of the replication graph have and this one lacks. When
// replication into this server is due, it opens a connection to every server
// with an edge into this one (all attempts at once), then replicates, in
// ascending server ID, the sources that the shortest paths name (35 steps
// each), records on each edge how it went, tells the root server on this
// machine which servers it reaches through whom, and asks the gather mirror
// to start the site loader when site names came in.

#include <sql.h>

#include <functional>
#include <memory>
#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Queries/Replication/ReplicationGraph.h"
#include "ReportIngest/Replication/ReplicationDestination.h"
#include "Sharewell/Threads/Interruptor.h"

// How the cycle logs on to the source servers' databases. The password is
// never a setting: libpq reads it from the PostgreSQL password file (mode
// 600) given here or its default one.
struct ReplicationSourceLogin {
    std::string user;      // ReplicationUser
    std::string database;  // ReplicationDatabase
    std::string driver = "PostgreSQL Unicode";
    std::string sslMode;       // ReplicationSSLMode; empty: the driver's own
    std::string passwordFile;  // ReplicationPasswordFile; empty: PGPASSFILE or ~/.pgpass
};

// Opens the connection to one source's database (server = its DNS column,
// "host" or "host,port"); the default builds it from the login above.
using ReplicationSourceConnector =
    std::function<std::unique_ptr<DatabaseConnection>(ReplicationServerID id, const ReplicationServer& server)>;

// The connection settings of a source with the login.
DatabaseConnectionSettings MakeSourceConnectionSettings(const ReplicationSourceLogin& login,
                                                        const ReplicationServer& server);

// The cycle. local: the local database, where rows are written and every
// local query runs (its connection and the session beside it, which no one
// else uses meanwhile); progress: the same database, only for the per-step
// progress texts. Failures of one source are handled inside (its edge records
// them); a StopRequest from the interruptor ends the cycle after the records
// are written. Anything else (reading the graph or this server's ID or URL,
// choosing the sources, writing the records) leaves by exception.
void Replicate(const ReplicationDestination& local, SQLHDBC progress, const ReplicationSourceLogin& login,
               Interruptor& interruptor, const ReplicationSourceConnector& connector = {});

// The per-source work: the checks (DBMS versions, database version, epochs),
// the restore check, the sequences published, then the 35 steps. siteNames is
// set when the "Sitenames" step applied rows.
void ReplicateFromSource(const ReplicationDestination& destination, SQLHDBC progress, SQLHDBC source,
                         const ReplicationEdge& edge, ReplicationServerID destinationID, ReplicationServerID sourceID,
                         bool& siteNames, Interruptor& interruptor);
