/*
 * Turns a tool's parsed command line into the settings for one database connection. The
 * constructor copies the options and rejects combinations that name no server or two. Database()
 * and Settings() then fill the gaps from the environment at the time they are called, not at
 * construction. A tool usually passes the result of Database(), or another database's name, to
 * Settings().
 */
#include "Database/Interface/DatabaseOptions.h"

#include <cstdlib>
#include <fstream>

namespace {

// An unset variable and an empty one both read as empty, so neither counts as given.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

const std::vector<std::string> DatabaseOptions::kValueOptions = {"--dsn",      "--driver", "--server",
                                                                 "--database", "--user",   "--password-file"};

const char DatabaseOptions::kUsage[] =
    "[--dsn NAME | --driver NAME --server HOST[,PORT]] [--database NAME] [--user NAME] [--password-file FILE]";

DatabaseOptions::DatabaseOptions(const CommandLine& line)
    : dsn_(line.Get("--dsn")),
      driver_(line.Get("--driver")),
      server_(line.Get("--server")),
      database_(line.Get("--database")),
      user_(line.Get("--user")),
      passwordFile_(line.Get("--password-file")) {
    // Past these checks driver_ and server_ are both set or both empty; Settings relies on it when
    // it dereferences server_ after testing driver_ alone.
    if (dsn_ && driver_) throw UsageError("--dsn and --driver exclude each other");
    if (driver_ && !server_) throw UsageError("--driver needs --server");
    if (server_ && !driver_) throw UsageError("--server needs --driver");
}

std::string DatabaseOptions::Database() const {
    if (database_) return *database_;
    // With --dsn x and no --database the result is empty even if VNT_DB_NAME is set, since that
    // name belongs to another server.
    return NamesServer() ? std::string() : Environment("VNT_DB_NAME");
}

std::string DatabaseOptions::ReadPassword() const {
    if (!passwordFile_) return Environment("VNT_DB_PASSWORD");
    std::ifstream file(*passwordFile_);
    if (!file) throw UsageError("cannot read " + *passwordFile_);
    std::string password;
    // The line end is not part of the password, and an empty file gives an empty password.
    std::getline(file, password);
    return password;
}

DatabaseConnectionSettings DatabaseOptions::Settings(const std::string& database,
                                                     const std::string& application) const {
    // Unlike the database name, the login falls back to the environment even when a server is
    // named.
    const std::string user = user_.value_or(Environment("VNT_DB_USER"));
    // Without a server named and without the private instance's variables
    // the driver would answer with its own code for a missing data source.
    if (!driver_ && !dsn_ && Environment("VNT_DB_DSN").empty()) {
        throw UsageError(
            "no database server is named: give --dsn NAME, or --driver NAME --server HOST[,PORT], or set the private "
            "instance's variables (source scripts/db-env)");
    }
    const std::string password = ReadPassword();
    DatabaseConnectionSettings settings =
        driver_ ? DatabaseConnectionSettings::ForDriver(*server_, *driver_, user, password)
                : DatabaseConnectionSettings::ForDSN(dsn_.value_or(Environment("VNT_DB_DSN")), user, password);
    settings.Database = database;
    settings.APP = application;
    return settings;
}
