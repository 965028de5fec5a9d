#include "Tools/DatabaseSetup/DatabaseSetupCommand.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/ODBCErrors.h"
#include "Database/Schema/DatabaseMaintenance.h"
#include "Database/Schema/DatabaseUpgrade.h"

namespace {

const char kUsage[] =
    "usage: vntdbsetup [--dsn NAME | --driver NAME --server HOST[,PORT]] [--database NAME] [--user NAME]\n"
    "                  [--password-file FILE] [--create-database [--admin-database NAME]]\n"
    "                  [--server-id N] [--quiet]\n"
    "Creates the server database's schema or brings it to the current version.\n";

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    std::optional<std::string> dsn;
    std::optional<std::string> driver;
    std::optional<std::string> server;
    std::optional<std::string> database;
    std::optional<std::string> adminDatabase;
    std::optional<std::string> user;
    std::optional<std::string> passwordFile;
    bool createDatabase = false;
    std::optional<int> serverID;
    bool quiet = false;
    bool help = false;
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
        } else if (argument == "--admin-database") {
            options.adminDatabase = value();
        } else if (argument == "--user") {
            options.user = value();
        } else if (argument == "--password-file") {
            options.passwordFile = value();
        } else if (argument == "--create-database") {
            options.createDatabase = true;
        } else if (argument == "--server-id") {
            const std::string text = value();
            char* end = nullptr;
            const long id = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || id < 0 || id > 127) throw UsageError("--server-id needs 0 to 127");
            options.serverID = static_cast<int>(id);
        } else if (argument == "--quiet") {
            options.quiet = true;
        } else if (argument == "--help") {
            options.help = true;
        } else {
            throw UsageError("unknown argument " + argument);
        }
    }
    if (options.dsn && options.driver) throw UsageError("--dsn and --driver exclude each other");
    if (options.driver && !options.server) throw UsageError("--driver needs --server");
    if (options.server && !options.driver) throw UsageError("--server needs --driver");
    if (options.createDatabase && !options.database) throw UsageError("--create-database needs --database");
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

DatabaseConnectionSettings SettingsFor(const Options& options, const std::string& database) {
    const std::string user = options.user.value_or(Environment("VNT_DB_USER"));
    const std::string password = ReadPassword(options);
    DatabaseConnectionSettings settings;
    if (options.driver) {
        settings = DatabaseConnectionSettings::ForDriver(*options.server, *options.driver, user, password);
    } else {
        settings = DatabaseConnectionSettings::ForDSN(options.dsn.value_or(Environment("VNT_DB_DSN")), user, password);
    }
    settings.Database = database;
    settings.APP = "vntdbsetup";
    return settings;
}

std::string TargetDatabase(const Options& options) {
    if (options.database) return *options.database;
    return options.dsn || options.driver ? "" : Environment("VNT_DB_NAME");
}

// Writes the log lines and the status texts as they come.
class StreamStatusUpdater : public StatusUpdater {
public:
    explicit StreamStatusUpdater(std::ostream& out) : out_(out) {}
    void LogMessage(std::string_view text) override { out_ << text; }
    void SetStatus(std::string_view text) override {
        out_ << text;
        if (text.empty() || text.back() != '\n') out_ << '\n';
    }
    void Step() override {}
    void SetProgress(int) override {}
    void SetRange(int, int) override {}
    void SetValue(int) override {}
    bool IsAbortRequested() override { return false; }

private:
    std::ostream& out_;
};

}  // namespace

int RunDatabaseSetup(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    Options options;
    try {
        options = ParseOptions(arguments);
        if (options.help) {
            out << kUsage;
            return 0;
        }
        const std::string database = TargetDatabase(options);
        if (options.createDatabase) {
            const std::string admin = options.adminDatabase.value_or(options.driver ? "postgres" : "");
            DatabaseConnection administrator(SettingsFor(options, admin));
            CreateDatabase(administrator, database);
        }
        DatabaseConnection connection(SettingsFor(options, database));
        UpgradeSettings settings;
        settings.quiet = options.quiet;
        settings.joinReplication = options.serverID.has_value();
        settings.joinServerID = static_cast<std::uint8_t>(options.serverID.value_or(0));
        settings.databaseName = database;
        StreamStatusUpdater status(out);
        const UpgradeResult result = UpgradeDatabase(settings, connection, status);
        if (result.outcome == UpgradeOutcome::Refused) {
            if (!options.quiet) err << result.refusalMessage << '\n';
            return 3;
        }
        return 0;
    } catch (const UsageError& error) {
        err << "vntdbsetup: " << error.what() << '\n' << kUsage;
        return 2;
    } catch (const std::exception& error) {
        err << "vntdbsetup: " << error.what() << '\n';
        return 1;
    }
}
