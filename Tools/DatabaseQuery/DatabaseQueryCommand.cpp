#include "Tools/DatabaseQuery/DatabaseQueryCommand.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/ODBCErrors.h"
#include "Tools/DatabaseQuery/QueryPrinter.h"

namespace {

const char kUsage[] =
    "usage: vntdb [--dsn NAME | --driver NAME --server HOST[,PORT]] [--database NAME] [--user NAME]\n"
    "             [--password-file FILE] [--application NAME] [--timeout SECONDS] [--separator TEXT]\n"
    "             [--no-header] [SQL ...]\n"
    "Runs the SQL (or standard input) and prints the rows.\n";

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    std::optional<std::string> dsn;
    std::optional<std::string> driver;
    std::optional<std::string> server;
    std::optional<std::string> database;
    std::optional<std::string> user;
    std::optional<std::string> passwordFile;
    std::string application;
    std::optional<long> timeoutSeconds;
    QueryPrintOptions print;
    bool help = false;
    std::vector<std::string> sql;
};

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

Options ParseOptions(const std::vector<std::string>& arguments) {
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= arguments.size()) throw UsageError(argument + " needs a value");
            return arguments[++i];
        };
        if (argument == "--dsn") {
            options.dsn = value();
        } else if (argument == "--driver") {
            options.driver = value();
        } else if (argument == "--server") {
            options.server = value();
        } else if (argument == "--database") {
            options.database = value();
        } else if (argument == "--user") {
            options.user = value();
        } else if (argument == "--password-file") {
            options.passwordFile = value();
        } else if (argument == "--application") {
            options.application = value();
        } else if (argument == "--timeout") {
            const std::string text = value();
            char* end = nullptr;
            const long seconds = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || seconds < 0) throw UsageError("--timeout needs whole seconds");
            options.timeoutSeconds = seconds;
        } else if (argument == "--separator") {
            options.print.separator = value();
        } else if (argument == "--no-header") {
            options.print.header = false;
        } else if (argument == "--help") {
            options.help = true;
        } else if (argument == "--") {
            options.sql.insert(options.sql.end(), arguments.begin() + static_cast<long>(i) + 1, arguments.end());
            break;
        } else if (argument.size() > 1 && argument.rfind("--", 0) == 0) {
            throw UsageError("unknown option " + argument);
        } else {
            options.sql.push_back(argument);
        }
    }
    if (options.dsn && options.driver) throw UsageError("--dsn and --driver exclude each other");
    if (options.driver && !options.server) throw UsageError("--driver needs --server");
    if (options.server && !options.driver) throw UsageError("--server needs --driver");
    return options;
}

std::string ReadPassword(const Options& options) {
    if (!options.passwordFile) return Environment("VNT_DB_PASSWORD");
    std::ifstream file(*options.passwordFile);
    if (!file) throw UsageError("cannot read " + *options.passwordFile);
    std::string password;
    std::getline(file, password);
    return password;
}

DatabaseConnectionSettings SettingsFrom(const Options& options) {
    const std::string user = options.user.value_or(Environment("VNT_DB_USER"));
    const std::string password = ReadPassword(options);
    DatabaseConnectionSettings settings;
    if (options.driver) {
        settings = DatabaseConnectionSettings::ForDriver(*options.server, *options.driver, user, password);
        settings.Database = options.database.value_or("");
    } else if (options.dsn) {
        settings = DatabaseConnectionSettings::ForDSN(*options.dsn, user, password);
        settings.Database = options.database.value_or("");
    } else {
        settings = DatabaseConnectionSettings::ForDSN(Environment("VNT_DB_DSN"), user, password);
        settings.Database = options.database.value_or(Environment("VNT_DB_NAME"));
    }
    settings.APP = options.application;
    return settings;
}

std::string JoinedSQL(const Options& options, std::istream& in) {
    if (options.sql.empty() || (options.sql.size() == 1 && options.sql[0] == "-")) {
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string sql;
    for (const std::string& part : options.sql) sql += (sql.empty() ? "" : " ") + part;
    return sql;
}

}  // namespace

int RunDatabaseQuery(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                     std::ostream& err) {
    Options options;
    try {
        options = ParseOptions(arguments);
        if (options.help) {
            out << kUsage;
            return 0;
        }
        const DatabaseConnectionSettings settings = SettingsFrom(options);
        if (settings.UseDSN && settings.DSN.empty()) {
            throw UsageError("no data source: give --dsn or --driver, or source scripts/db-env");
        }
        const std::string sql = JoinedSQL(options, in);
        DatabaseConnection connection(settings);
        if (options.timeoutSeconds) connection.SetConnectionTimeout(TimeInterval::Seconds(*options.timeoutSeconds));
        PrintQueryResults(connection.GetODBCHandle(), sql, out, options.print);
        return 0;
    } catch (const UsageError& failure) {
        err << "vntdb: " << failure.what() << '\n' << kUsage;
        return 2;
    } catch (const std::exception& failure) {
        out.flush();
        err << "vntdb: " << failure.what() << '\n';
        return 1;
    }
}
