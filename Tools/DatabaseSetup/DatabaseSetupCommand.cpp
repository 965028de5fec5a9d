/*
 * Parses the command line, creates the database if asked, then connects and lets UpgradeDatabase
 * build or update the schema. The parsed line comes first because the connection options, the
 * server ID and the database name are all read from it. A refused upgrade is an ordinary result
 * and is turned into exit status 3 here, while exceptions leave the lambda for RunTool to handle.
 */
#include "Tools/DatabaseSetup/DatabaseSetupCommand.h"

#include <optional>
#include <stdexcept>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/DatabaseOptions.h"
#include "Database/Queries/Operators/Operators.h"
#include "Database/Queries/Sites/SiteWrites.h"
#include "Database/Schema/DatabaseUpgrade.h"
#include "Database/Schema/SetupCommandLine.h"
#include "Sharewell/CommandLine/CommandLine.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "Sharewell/Log/ConsoleStatusUpdater.h"

namespace {

// What the server shows for the tool's sessions.
const std::string kApplication = "vntdbsetup";

const std::string kUsage = std::string("usage: vntdbsetup ") + DatabaseOptions::kUsage +
                           "\n"
                           "                  " +
                           kCreateDatabaseUsage +
                           " [--server-id N] [--quiet]\n"
                           "Creates the server database's schema or brings it to the current version.\n";

}  // namespace

int RunDatabaseSetup(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    return RunTool({"vntdbsetup", kUsage}, arguments, out, err, [&](const std::vector<std::string>& given) {
        const CommandLine line(given, DatabaseSetupGrammar({"--quiet"}, {"--server-id"}));
        const DatabaseOptions options(line);
        // The range keeps the later cast to std::uint8_t lossless. The optional tells an absent
        // option from an explicit 0: both give joinServerID 0, but only the explicit one sets
        // joinReplication.
        const std::optional<int> serverID = line.Number<int>("--server-id", 0, 127, "--server-id needs 0 to 127");
        // Must run before the connection is opened, since the connection goes to the database
        // whose name is returned here.
        const std::string database = CreateDatabaseWhenAsked(line, options, kApplication);
        DatabaseConnection connection(options.Settings(database, kApplication));
        UpgradeSettings settings;
        settings.quiet = line.Has("--quiet");
        settings.joinReplication = serverID.has_value();
        settings.joinServerID = static_cast<std::uint8_t>(serverID.value_or(0));
        settings.databaseName = database;
        settings.importHistoricalOperators = &ImportHistoricalOperators;
        settings.showAllExternalSitesToAll = &ShowAllExternalSitesToAll;
        // The status texts as they come, and the log lines of each table and
        // routine unless quiet.
        ConsoleStatusUpdater status(out, {.showLogLines = !settings.quiet});
        const UpgradeResult result = UpgradeDatabase(settings, connection, status);
        // --quiet drops only the message; the status stays 3, so a script can still tell a refusal
        // from success.
        if (result.outcome == UpgradeOutcome::Refused) {
            if (!settings.quiet) err << result.refusalMessage << '\n';
            return 3;
        }
        return 0;
    });
}
