/*
 * Builds the option grammar from the shared database options plus the caller's additions, and on
 * request creates the target database before handing back its name.
 */
#include "Database/Schema/SetupCommandLine.h"

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Schema/DatabaseMaintenance.h"

CommandLineGrammar DatabaseSetupGrammar(const std::vector<std::string>& flags, const std::vector<std::string>& values) {
    CommandLineGrammar grammar{.values = DatabaseOptions::kValueOptions,
                               .flags = {"--create-database"},
                               .operands = CommandLineGrammar::Operands::Refused};
    grammar.values.push_back("--admin-database");
    grammar.values.insert(grammar.values.end(), values.begin(), values.end());
    grammar.flags.insert(grammar.flags.end(), flags.begin(), flags.end());
    return grammar;
}

std::string CreateDatabaseWhenAsked(const CommandLine& line, const DatabaseOptions& options,
                                    const std::string& application) {
    const bool createDatabase = line.Has("--create-database");
    // Tested before any connection is opened, so a rejected command line leaves the server
    // untouched.
    if (createDatabase && !line.Has("--database")) throw UsageError("--create-database needs --database");
    const std::string database = options.Database();
    if (createDatabase) {
        // An explicit --admin-database wins, whether or not a driver is named.
        const std::string admin = line.Get("--admin-database").value_or(line.Has("--driver") ? "postgres" : "");
        // The administrative connection lives only inside this block and is gone by the time the
        // name is returned.
        DatabaseConnection administrator(options.Settings(admin, application));
        CreateDatabase(administrator, database);
    }
    return database;
}
