#include "Tools/DatabaseSetup/DatabaseSetupCommand.h"

#include <optional>
#include <stdexcept>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/DatabaseOptions.h"
#include "Database/Queries/Operators/Operators.h"
#include "Database/Queries/Sites/SiteWrites.h"
#include "Database/Schema/DatabaseMaintenance.h"
#include "Database/Schema/DatabaseUpgrade.h"
#include "Sharewell/CommandLine/CommandLine.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "Sharewell/Log/ConsoleStatusUpdater.h"

namespace {

// What the server shows for the tool's sessions.
const std::string kApplication = "vntdbsetup";

const std::string kUsage = std::string("usage: vntdbsetup ") + DatabaseOptions::kUsage +
                           "\n"
                           "                  [--create-database [--admin-database NAME]] [--server-id N] [--quiet]\n"
                           "Creates the server database's schema or brings it to the current version.\n";

CommandLineGrammar Grammar() {
    CommandLineGrammar grammar{.values = DatabaseOptions::kValueOptions,
                               .flags = {"--create-database", "--quiet"},
                               .operands = CommandLineGrammar::Operands::Refused};
    grammar.values.insert(grammar.values.end(), {"--admin-database", "--server-id"});
    return grammar;
}

}  // namespace

int RunDatabaseSetup(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    return RunTool({"vntdbsetup", kUsage}, arguments, out, err, [&](const std::vector<std::string>& given) {
        const CommandLine line(given, Grammar());
        const DatabaseOptions options(line);
        const std::optional<int> serverID = line.Number<int>("--server-id", 0, 127, "--server-id needs 0 to 127");
        const bool createDatabase = line.Has("--create-database");
        if (createDatabase && !line.Has("--database")) throw UsageError("--create-database needs --database");
        const std::string database = options.Database();
        if (createDatabase) {
            const std::string admin = line.Get("--admin-database").value_or(line.Has("--driver") ? "postgres" : "");
            DatabaseConnection administrator(options.Settings(admin, kApplication));
            CreateDatabase(administrator, database);
        }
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
        if (result.outcome == UpgradeOutcome::Refused) {
            if (!settings.quiet) err << result.refusalMessage << '\n';
            return 3;
        }
        return 0;
    });
}
