#include "WebReports/Db/Setup/ReportingSetupCommand.h"

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/DatabaseOptions.h"
#include "Database/Schema/DatabaseMaintenance.h"
#include "Sharewell/CommandLine/CommandLine.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "WebReports/Db/Schema/ReportingSchema.h"

namespace {

const std::string kApplication = "vntreportingdbsetup";

const std::string kUsage = std::string("usage: vntreportingdbsetup ") + DatabaseOptions::kUsage +
                           "\n"
                           "                  [--create-database [--admin-database NAME]]\n"
                           "Creates the reporting database's schema or refreshes a current one.\n";

CommandLineGrammar Grammar() {
    CommandLineGrammar grammar{.values = DatabaseOptions::kValueOptions,
                               .flags = {"--create-database"},
                               .operands = CommandLineGrammar::Operands::Refused};
    grammar.values.push_back("--admin-database");
    return grammar;
}

}  // namespace

int RunReportingSetup(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    return RunTool({"vntreportingdbsetup", kUsage}, arguments, out, err, [&](const std::vector<std::string>& given) {
        const CommandLine line(given, Grammar());
        const DatabaseOptions options(line);
        const bool createDatabase = line.Has("--create-database");
        if (createDatabase && !line.Has("--database")) throw UsageError("--create-database needs --database");
        const std::string database = options.Database();
        if (createDatabase) {
            const std::string admin = line.Get("--admin-database").value_or(line.Has("--driver") ? "postgres" : "");
            DatabaseConnection administrator(options.Settings(admin, kApplication));
            CreateDatabase(administrator, database);
        }
        DatabaseConnection connection(options.Settings(database, kApplication));
        const ReportingSchemaResult result = UpgradeReportingDatabase(connection);
        switch (result.outcome) {
            case ReportingSchemaOutcome::Created: out << "Reporting database created.\n"; return 0;
            case ReportingSchemaOutcome::Refreshed: out << "Reporting database is current.\n"; return 0;
            case ReportingSchemaOutcome::Refused: err << result.refusalMessage << '\n'; return 3;
        }
        return 1;
    });
}
