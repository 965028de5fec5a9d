#pragma once
// Brings a server database to the current schema version in one operation:
// a new database gets the whole schema and its identity row, a database at
// the current version gets its routines and views redefined, a database at
// one of the older versions this code knows is migrated step by step. Other
// versions are refused.
//
// Every step runs in a transaction of its own together with a record of the
// steps done (the table UPGRADE_PROGRESS, dropped when the upgrade ends), and
// the version is written in the transaction of the last step. A step that
// fails, or a run that is killed, leaves the database at the end of the last
// step done, still at its old version; the next run continues with the step
// that did not finish and ends in the same state as an uninterrupted run.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Log/StatusUpdater.h"

// The schema version this code writes.
inline constexpr const char* DBVER = "Viravoziri 1.97";

// The settings the upgrade takes from the administration tool.
struct UpgradeSettings {
    bool quiet = false;            // no message box for a refusal
    bool joinReplication = false;  // a new database takes a server ID of a deployment instead of 0
    // The server ID of a new database that joins: the joining operation's
    // result when given, else joinServerID.
    std::uint8_t joinServerID = 0;
    std::function<std::uint8_t(DatabaseConnection& newDatabase)> joinReplicatedDeployment;
    // Registers this server's replication row from its masthead; the upgrade
    // from 1.58 ends with it (nothing without it).
    std::function<void(DatabaseConnection& connection)> registerServerFromMasthead;
    // The two steps of the upgrades from 1.58 and 1.67 that the query layer
    // above the schema makes: deleted operator rows for the historical
    // operators' names, and every external site made visible to all
    // operators (nothing without them).
    std::function<void(DatabaseConnection& connection)> importHistoricalOperators;
    std::function<void(DatabaseConnection& connection)> showAllExternalSitesToAll;
    std::string databaseName;  // for the maintenance routine's registration
};

// What one run did.
enum class UpgradeOutcome { Created, Refreshed, Upgraded, Refused };

struct UpgradeResult {
    UpgradeOutcome outcome = UpgradeOutcome::Refused;
    std::string foundVersion;    // "" for a new database
    std::string refusalMessage;  // set when refused
};

// A step of an upgrade failed; the text names the version, the step and the
// failure. The steps before it stay done.
class UpgradeStepFailed : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// A database counts as new only when it has no DBINFO table or an empty one.
// Any other failure while reading the version propagates, so an existing
// database is never taken for a new one. The status updater's abort request
// is honoured between two steps (UserCancelled, the steps done kept). A
// refusal is a normal return (with the message, which a non-quiet caller
// shows).
UpgradeResult UpgradeDatabase(const UpgradeSettings& settings, DatabaseConnection& connection, StatusUpdater& status);

// Reads the version for the upgrade: "" for a new database (as above).
std::string ReadVersionForUpgrade(DatabaseConnection& connection);

// One step of an upgrade from an older version.
struct UpgradeStep {
    const char* name;
    std::function<void(DatabaseConnection& connection, StatusUpdater& status)> run;
};

// The steps of the upgrade from a version, the last one writing the current
// version; empty for a version this code does not upgrade.
std::vector<UpgradeStep> UpgradeStepsFrom(const std::string& version, const UpgradeSettings& settings);
