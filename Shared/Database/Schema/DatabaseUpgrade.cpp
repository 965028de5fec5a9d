#include "Database/Schema/DatabaseUpgrade.h"

#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Schema/ActionStateStrings.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/DatabaseMaintenance.h"
#include "Database/Schema/SchemaWriter.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Log/LogStream.h"

namespace {

constexpr const char* kProgressTable = "UPGRADE_PROGRESS";

void RecordStepsDone(DatabaseConnection& connection, const std::string& version, int stepsDone) {
    ExecuteSQLStatement(connection.GetODBCHandle(),
                        "create table if not exists UPGRADE_PROGRESS ( FromVersion varchar(64) not null primary key, "
                        "StepsDone integer not null )");
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(version);
    parameters.Integer(stepsDone);
    statement.ExecuteDirect(
        "insert into UPGRADE_PROGRESS ( FromVersion, StepsDone ) values ( ?, ? ) "
        "on conflict ( FromVersion ) do update set StepsDone = excluded.StepsDone");
}

// Runs the work in one transaction; a failure rolls it back and passes on.
template <typename Work>
void InTransaction(DatabaseConnection& connection, Work&& work) {
    ODBCTransaction transaction(connection.GetODBCHandle());
    work();
    transaction.Commit();
}

// The closing steps of every path but the refusal.
void FinishUpgrade(const UpgradeSettings& settings, DatabaseConnection& connection) {
    CreateReindexJobs(connection, settings.databaseName);
}

}  // namespace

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

int GetUpgradeStepsDone(DatabaseConnection& connection, const std::string& version) {
    if (!TableExists(connection, kProgressTable)) return 0;
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(version);
    statement.ExecuteDirect("select StepsDone from UPGRADE_PROGRESS where FromVersion = ?");
    ODBCColumnReader columns(statement);
    return columns.Fetch() ? columns.Integer() : 0;
}

UpgradeResult UpgradeDatabase(const UpgradeSettings& settings, DatabaseConnection& connection, StatusUpdater& status) {
    UpgradeResult result;
    result.foundVersion = ReadVersionForUpgrade(connection);

    if (result.foundVersion.empty()) {
        InTransaction(connection, [&] {
            WriteSchema(connection, status);
            std::uint8_t serverID = 0;
            if (settings.joinReplication) {
                serverID = settings.joinReplicatedDeployment ? settings.joinReplicatedDeployment(connection)
                                                             : settings.joinServerID;
            }
            SetDatabaseVersionAndServerID(connection, DBVER, serverID);
            InitializeActionStateStrings(connection);
            SetAdminField(connection, "Z:usePre70ClientCompatibleMIME", "false");
            FinishUpgrade(settings, connection);
        });
        result.outcome = UpgradeOutcome::Created;
    } else if (result.foundVersion == DBVER) {
        InTransaction(connection, [&] {
            WriteSchema(connection, status);
            InitializeActionStateStrings(connection);
            FinishUpgrade(settings, connection);
        });
        result.outcome = UpgradeOutcome::Refreshed;
    } else {
        const std::vector<UpgradeStep> steps = UpgradeStepsFrom(result.foundVersion, settings);
        if (steps.empty()) {
            result.outcome = UpgradeOutcome::Refused;
            result.refusalMessage = std::string("Unable to upgrade to database version '") + DBVER +
                                    "' from database version '" + result.foundVersion + "'.";
            return result;
        }
        const int done = GetUpgradeStepsDone(connection, result.foundVersion);
        const int count = static_cast<int>(steps.size());
        status.SetRange(0, count);
        for (int number = done + 1; number <= count; ++number) {
            if (status.IsAbortRequested()) throw UserCancelled();
            const UpgradeStep& step = steps[static_cast<std::size_t>(number - 1)];
            status.SetStatus(std::string("Upgrading the database from version '") + result.foundVersion +
                             "': " + step.name + "...");
            LogStream("debug") << "Upgrade step " << number << " of " << count << ": " << step.name;
            try {
                InTransaction(connection, [&] {
                    step.run(connection, status);
                    if (number < count) {
                        RecordStepsDone(connection, result.foundVersion, number);
                    } else {
                        FinishUpgrade(settings, connection);
                        ExecuteSQLStatement(connection.GetODBCHandle(), "drop table if exists UPGRADE_PROGRESS");
                    }
                });
            } catch (const UserCancelled&) {
                throw;
            } catch (...) {
                throw UpgradeStepFailed("The upgrade of the database from version '" + result.foundVersion +
                                        "' failed at step " + std::to_string(number) + " of " + std::to_string(count) +
                                        " (" + step.name +
                                        "); the steps before it are kept, and running the upgrade again continues "
                                        "with this step: " +
                                        DescribeCurrentException());
            }
            status.SetValue(number);
        }
        result.outcome = UpgradeOutcome::Upgraded;
    }
    status.SetStatus("VNT Database successfully upgraded to latest version.");
    return result;
}

std::vector<UpgradeStep> UpgradeStepsFrom(const std::string& /*version*/, const UpgradeSettings& /*settings*/) {
    // The migrations from older versions come with their own steps.
    return {};
}
