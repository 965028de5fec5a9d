#include "Tools/DatabaseQuery/DatabaseQueryCommand.h"

#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/DatabaseOptions.h"
#include "Sharewell/CommandLine/CommandLine.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "Tools/DatabaseQuery/QueryPrinter.h"

namespace {

const std::string kUsage = std::string("usage: vntdb ") + DatabaseOptions::kUsage +
                           "\n"
                           "             [--application NAME] [--timeout SECONDS] [--separator TEXT] [--no-header]\n"
                           "             [SQL ...]\n"
                           "Runs the SQL (or standard input) and prints the rows.\n";

CommandLineGrammar Grammar() {
    CommandLineGrammar grammar{.values = DatabaseOptions::kValueOptions, .flags = {"--no-header"}};
    grammar.values.insert(grammar.values.end(), {"--application", "--timeout", "--separator"});
    return grammar;
}

std::string JoinedSQL(const std::vector<std::string>& parts, std::istream& in) {
    if (parts.empty() || (parts.size() == 1 && parts[0] == "-")) {
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string sql;
    for (const std::string& part : parts) sql += (sql.empty() ? "" : " ") + part;
    return sql;
}

}  // namespace

int RunDatabaseQuery(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                     std::ostream& err) {
    return RunTool({"vntdb", kUsage}, arguments, out, err, [&](const std::vector<std::string>& given) {
        const CommandLine line(given, Grammar());
        const DatabaseOptions database(line);
        const std::optional<long> timeoutSeconds =
            line.Number<long>("--timeout", 0, std::numeric_limits<long>::max(), "--timeout needs whole seconds");
        QueryPrintOptions print;
        print.separator = line.Get("--separator").value_or(print.separator);
        print.header = !line.Has("--no-header");
        const DatabaseConnectionSettings settings =
            database.Settings(database.Database(), line.Get("--application").value_or(""));
        if (settings.UseDSN && settings.DSN.empty()) {
            throw UsageError("no data source: give --dsn or --driver, or source scripts/db-env");
        }
        const std::string sql = JoinedSQL(line.Operands(), in);
        DatabaseConnection connection(settings);
        if (timeoutSeconds) connection.SetConnectionTimeout(TimeInterval::Seconds(*timeoutSeconds));
        try {
            PrintQueryResults(connection.GetODBCHandle(), sql, out, print);
        } catch (...) {
            out.flush();  // the rows printed before the failure come first
            throw;
        }
        return 0;
    });
}
