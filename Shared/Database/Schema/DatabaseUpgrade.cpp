#include "Database/Schema/DatabaseUpgrade.h"

#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/DatabaseVersion.h"
#include "Database/Schema/ActionStateStrings.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/DatabaseMaintenance.h"
#include "Database/Schema/SchemaWriter.h"

std::string ReadVersionForUpgrade(DatabaseConnection& connection) {
    if (!TableExists(connection, "DBINFO")) {
        return {};
    }
    try {
        return GetDatabaseVersion(connection.GetODBCHandle());
    } catch (const NothingReturnedFromQuery&) {
        // The schema was written but the identity row never was.
        return {};
    }
}

UpgradeResult UpgradeDatabase(const UpgradeSettings& settings, DatabaseConnection& connection, StatusUpdater& status) {
    UpgradeResult result;
    result.foundVersion = ReadVersionForUpgrade(connection);

    if (result.foundVersion.empty()) {
        WriteSchema(connection, status);
        const std::uint8_t serverID = settings.joinReplication ? settings.joinServerID : 0;
        SetDatabaseVersionAndServerID(connection, DBVER, serverID);
        InitializeActionStateStrings(connection);
        SetAdminField(connection, "Z:usePre70ClientCompatibleMIME", "false");
        result.outcome = UpgradeOutcome::Created;
    } else if (result.foundVersion == DBVER) {
        WriteSchema(connection, status);
        InitializeActionStateStrings(connection);
        result.outcome = UpgradeOutcome::Refreshed;
    } else {
        // The migrations from older versions are not part of this code yet:
        // those versions are refused like any unknown one, untouched.
        result.outcome = UpgradeOutcome::Refused;
        result.refusalMessage = std::string("Unable to upgrade to database version '") + DBVER +
                                "' from database version '" + result.foundVersion + "'.";
        return result;
    }
    CreateReindexJobs(connection, settings.databaseName);
    status.SetStatus("VNT Database successfully upgraded to latest version.");
    return result;
}
