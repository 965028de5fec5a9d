/*
 * Takes a database to DBVER by one of four ways, chosen by the version that ReadVersionForUpgrade
 * finds: none creates it, DBVER itself refreshes it, a version with a step list migrates it, and
 * any other is refused. UpgradeStepsFrom supplies the list, and UpgradeDatabase runs it one
 * transaction per step, noting in UPGRADE_PROGRESS how many are done. That number is a position in
 * the list, so it ties a half-upgraded database to the order of the steps here. Creating and
 * refreshing use a single transaction and record no progress.
 */
#include "Database/Schema/DatabaseUpgrade.h"

#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Schema/ActionStateStrings.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/DatabaseMaintenance.h"
#include "Database/Schema/DatabaseUpgradeInternal.h"
#include "Database/Schema/LegacyUpgrades.h"
#include "Database/Schema/SchemaWriter.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Log/LogStream.h"

namespace {

// Used for the existence check only; the SQL texts below spell the name out, so a new name must be
// put in all of them.
constexpr const char* kProgressTable = "UPGRADE_PROGRESS";

// Must run inside the transaction of the step it counts, so that the number and the step's work
// are committed together. The table is made here on demand, which means that it first appears when
// step 1 is done.
void RecordStepsDone(DatabaseConnection& connection, const std::string& version, int stepsDone) {
    ExecuteSQLStatement(connection.GetODBCHandle(),
                        "create table if not exists UPGRADE_PROGRESS ( FromVersion varchar(64) not null primary key, "
                        "StepsDone integer not null )");
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(version);
    parameters.Integer(stepsDone);
    // FromVersion is the key, so step 1 inserts the row and each later step overwrites its number.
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
    // The callers run this inside their own transaction, so the routine is installed together with
    // the schema change or not at all.
    CreateReindexJobs(connection, settings.databaseName);
}

}  // namespace

// The table is looked for first, because selecting from a missing one would be an SQL error, and
// errors must reach the caller. Only an empty DBINFO is turned into "".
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

// The number belongs to one starting version; a row left for another version is not counted.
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
        // Schema, identity row and fields are committed together. After a failure there is still
        // no DBINFO, so the next run takes the database for new again.
        InTransaction(connection, [&] {
            WriteSchema(connection, status);
            std::uint8_t serverID = 0;
            // The joining operation wins over joinServerID when both are given. It is called after
            // WriteSchema, so it gets a database that already has its tables. Without
            // joinReplication the ID stays 0.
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
        // The same work as for a new database, but without the calls that write the version, the
        // server ID and the admin field.
        InTransaction(connection, [&] {
            WriteSchema(connection, status);
            InitializeActionStateStrings(connection);
            FinishUpgrade(settings, connection);
        });
        result.outcome = UpgradeOutcome::Refreshed;
    } else {
        // An empty list means refusal. Nothing has been written up to here, so a refused database
        // is left as it was.
        const std::vector<UpgradeStep> steps = UpgradeStepsFrom(result.foundVersion, settings);
        if (steps.empty()) {
            result.outcome = UpgradeOutcome::Refused;
            result.refusalMessage = std::string("Unable to upgrade to database version '") + DBVER +
                                    "' from database version '" + result.foundVersion + "'.";
            return result;
        }
        // Steps are numbered from 1. The list for 1.96 has 4 steps: with 2 recorded, the loop
        // starts at number 3, which is steps[2], and ends with 4. The last step is not recorded,
        // so at least that one remains to be run.
        const int done = GetUpgradeStepsDone(connection, result.foundVersion);
        const int count = static_cast<int>(steps.size());
        status.SetRange(0, count);
        for (int number = done + 1; number <= count; ++number) {
            // Asked before the step's transaction begins, so a cancelled run loses nothing that
            // was committed.
            if (status.IsAbortRequested()) throw UserCancelled();
            const UpgradeStep& step = steps[static_cast<std::size_t>(number - 1)];
            status.SetStatus(std::string("Upgrading the database from version '") + result.foundVersion +
                             "': " + step.name + "...");
            LogStream("debug") << "Upgrade step " << number << " of " << count << ": " << step.name;
            try {
                // The step's work and its number stand or fall together: a step can neither be
                // counted without its work nor be run again after its work was kept.
                InTransaction(connection, [&] {
                    step.run(connection, status);
                    if (number < count) {
                        RecordStepsDone(connection, result.foundVersion, number);
                    } else {
                        // The last step itself writes the new version. Dropping the table in the
                        // same transaction means that no database is left with the new version and
                        // an old progress row, or with the old version and its progress lost.
                        FinishUpgrade(settings, connection);
                        ExecuteSQLStatement(connection.GetODBCHandle(), "drop table if exists UPGRADE_PROGRESS");
                    }
                });
            } catch (const UserCancelled&) {
                // Has to stand before the general handler, which would otherwise report a
                // cancellation inside a step as a failed step.
                throw;
            } catch (...) {
                // The transaction is already rolled back here, since unwinding ends it before the
                // handler runs. DescribeCurrentException must be called inside the handler, while
                // the exception is still the current one.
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
    // A new database was not upgraded: it was made at the latest version.
    status.SetStatus(result.outcome == UpgradeOutcome::Created
                         ? "VNT Database created at the latest version."
                         : "VNT Database successfully upgraded to latest version.");
    return result;
}

// The position of a step is stored in databases whose upgrade was interrupted. Inserting, removing
// or reordering steps would make such a database continue at a different operation.
std::vector<UpgradeStep> UpgradeStepsFrom(const std::string& version, const UpgradeSettings& settings) {
    using namespace LegacyUpgrade;
    // Wraps a plain function that needs no status updater. The name is kept as a pointer, so it
    // must be a literal or live as long as the step.
    const auto step = [](const char* name, void (*operation)(DatabaseConnection&)) {
        return UpgradeStep{name,
                           [operation](DatabaseConnection& connection, StatusUpdater&) { operation(connection); }};
    };
    const auto writeSchema = UpgradeStep{
        "WriteSchema", [](DatabaseConnection& connection, StatusUpdater& status) { WriteSchema(connection, status); }};
    // Calling an empty std::function throws, so an operation that is not set becomes one that does
    // nothing. The step stays in the list either way, which keeps the numbering independent of the
    // settings.
    const auto hook = [](const std::function<void(DatabaseConnection&)>& operation) {
        if (operation) return operation;
        return std::function<void(DatabaseConnection&)>([](DatabaseConnection&) {});
    };
    // The last step writes the version (with what follows it in the
    // original order, so that a rerun never skips them).
    const auto finish = [&](std::vector<std::function<void(DatabaseConnection&)>> operations) {
        // The operations are copied into the step, because the steps run after this function has
        // returned. As one step they share one transaction.
        return UpgradeStep{"SetDatabaseVersion", [operations](DatabaseConnection& connection, StatusUpdater&) {
                               for (const auto& operation : operations) operation(connection);
                           }};
    };
    const auto setVersion = [](DatabaseConnection& connection) { SetDatabaseVersion(connection, DBVER); };
    const auto stateStrings = [](DatabaseConnection& connection) { InitializeActionStateStrings(connection); };
    const auto fileNames = [](DatabaseConnection& connection) {
        SetAdminField(connection, "Z:use701ActionSiteFileNames", "true");
    };
    // The steps 1.58 shares with 1.67, from the subscription columns on.
    const std::vector<UpgradeStep> from167 = {
        step("AddSubscriptionColumns", &AddSubscriptionColumns),
        step("ConvertActionSiteObjects", &ConvertActionSiteObjects),
        step("AddStatisticsReplicationColumns", &AddStatisticsReplicationColumns),
        step("RekeyObjectDefs", &RekeyObjectDefs),
        step("UpgradeAdministratorsAndDBInfo", &UpgradeAdministratorsAndDBInfo),
        step("AddGraphViewReplicationColumns", &AddGraphViewReplicationColumns),
        step("RekeyObjectDefsFinal", &RekeyObjectDefsFinal),
        step("UpgradeResultsKeys", &UpgradeResultsKeys),
        writeSchema,
        step("RetireGroupMemberActionFlags", &RetireGroupMemberActionFlags),
    };
    std::vector<UpgradeStep> steps;
    if (version == "Viravoziri 1.58") {
        steps = {
            step("SwapStatisticalBinTimes", &SwapStatisticalBinTimes),
            step("RekeyComputerAdministrators", &RekeyComputerAdministrators),
            step("UpgradeFrom158: operators", &UpgradeOperators158),
            step("UpgradeFrom158: the approval scheme", &RetireApprovalScheme158),
            step("UpgradeFrom158: DBINFO", &UpgradeDBInfo158),
            step("UpgradeFrom158: sites", &UpgradeSites158),
            step("UpgradeFrom158: computers, Patchel and action results", &UpgradeComputersAndResults158),
            step("UpgradeFrom158: the property mapping", &MapProperties158),
            step("UpgradeFrom158: statistics and property results", &UpgradePropertyResults158),
            step("UpgradeFrom158: object tables", &UpgradeObjectTables158),
            step("UpgradeFrom158: comments and visibility", &UpgradeCommentsAndVisibility158),
            step("UpgradeFrom158: unmanaged assets", &UpgradeUnmanagedAssets158),
            step("UpgradeFrom158: presets, admin fields, custom sites and certificate tables",
                 &UpgradePresetsAdminFieldsAndCustomSites158),
            step("UpgradeFrom158: certificate stores", &ImportCertificateStores158),
            step("UpgradeFrom158: the action site's clean-up", &CleanUpActionSite158),
        };
        steps.insert(steps.end(), from167.begin(), from167.end());
        // The operation is copied into the step, so the step does not refer back to the settings.
        // The step helper takes only plain functions and cannot carry it.
        steps.push_back(UpgradeStep{"ImportHistoricalOperators",
                                    [op = hook(settings.importHistoricalOperators)](
                                        DatabaseConnection& connection, StatusUpdater&) { op(connection); }});
        steps.push_back(finish({setVersion, stateStrings, hook(settings.showAllExternalSitesToAll),
                                hook(settings.registerServerFromMasthead)}));
    } else if (version == "Viravoziri 1.67") {
        // The ten shared steps and the closing one make 11; from 1.58 it is 15 more before them
        // and the operators' import after them, 27 in all.
        steps = from167;
        steps.push_back(finish({stateStrings, setVersion, hook(settings.showAllExternalSitesToAll), fileNames}));
    } else if (version == "Viravoziri 1.96") {
        steps = {step("UpgradeResultsKeys", &UpgradeResultsKeys),
                 step("RetireGroupMemberActionFlags", &RetireGroupMemberActionFlags), writeSchema};
        steps.push_back(finish({stateStrings, setVersion, fileNames}));
    }
    // Still empty when no version matched exactly; UpgradeDatabase turns that into a refusal.
    return steps;
}
