/*
 * Runs the setup tool from parsed arguments to exit status. The options yield a database name, the
 * database is created first when asked for, and only then does a connection open and the schema
 * upgrade run. The outcome picks the message, its stream and the status.
 */
#include "WebReports/Data/Db/Setup/ReportingSetupCommand.h"

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/DatabaseOptions.h"
#include "Database/Schema/SetupCommandLine.h"
#include "Sharewell/CommandLine/CommandLine.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "WebReports/Data/Db/Schema/ReportingSchema.h"

namespace {

const std::string kApplication = "vntreportingdbsetup";

const std::string kUsage =
    std::string("usage: vntreportingdbsetup ") + DatabaseOptions::kUsage +
    "\n"
    "                  " +
    kCreateDatabaseUsage +
    "\n"
    "Creates the reporting database's schema, refreshes a current one or upgrades an older one.\n";

}  // namespace

int RunReportingSetup(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    return RunTool({"vntreportingdbsetup", kUsage}, arguments, out, err, [&](const std::vector<std::string>& given) {
        const CommandLine line(given, DatabaseSetupGrammar());
        const DatabaseOptions options(line);
        // Must come before the connection, which opens the database named here.
        const std::string database = CreateDatabaseWhenAsked(line, options, kApplication);
        DatabaseConnection connection(options.Settings(database, kApplication));
        const ReportingSchemaResult result = UpgradeReportingDatabase(connection);
        switch (result.outcome) {
            case ReportingSchemaOutcome::Created: out << "Reporting database created.\n"; return 0;
            case ReportingSchemaOutcome::Refreshed: out << "Reporting database is current.\n"; return 0;
            case ReportingSchemaOutcome::Upgraded:
                out << "Reporting database upgraded from version " << result.foundVersion << ".\n";
                return 0;
            // A refusal arrives as an ordinary result, not an exception; its message goes to the
            // error stream.
            case ReportingSchemaOutcome::Refused: err << result.refusalMessage << '\n'; return 3;
        }
        // Each enumerator returns above, so only a value outside the enumeration gets here.
        return 1;
    });
}
