#pragma once
// Brings a server database to the current schema version in one operation:
// a new database gets the whole schema and its identity row, a database at
// the current version gets its routines and views redefined. Other versions
// are refused.

#include <cstdint>
#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/Log/StatusUpdater.h"

// The schema version this code writes.
inline constexpr const char* DBVER = "Viravoziri 1.97";

// The three settings the upgrade takes from the administration tool.
struct UpgradeSettings {
    bool quiet = false;            // no message box for a refusal
    bool joinReplication = false;  // a new database takes joinServerID instead of 0
    std::uint8_t joinServerID = 0;
    std::string databaseName;  // for the maintenance routine's registration
};

// What one run did.
enum class UpgradeOutcome { Created, Refreshed, Refused };

struct UpgradeResult {
    UpgradeOutcome outcome = UpgradeOutcome::Refused;
    std::string foundVersion;    // "" for a new database
    std::string refusalMessage;  // set when refused
};

// A database counts as new only when it has no DBINFO table or an empty one.
// Any other failure while reading the version propagates, so an existing
// database is never taken for a new one. Errors of the steps propagate; a
// refusal is a normal return (with the message, which a non-quiet caller
// shows).
UpgradeResult UpgradeDatabase(const UpgradeSettings& settings, DatabaseConnection& connection, StatusUpdater& status);

// Reads the version for the upgrade: "" for a new database (as above).
std::string ReadVersionForUpgrade(DatabaseConnection& connection);
