#pragma once
// The connection options every database tool takes, read with the tools'
// command-line parser (Sharewell/CommandLine/CommandLine.h):
//
//   --dsn NAME             connect through this data source
//   --driver NAME          connect through this driver instead ...
//   --server HOST[,PORT]   ... to this server
//   --database NAME        the database to use
//   --user NAME            the login
//   --password-file FILE   the password is the file's first line
//
// Without --dsn and --driver the project's private instance is used, as
// scripts/db-env describes it: VNT_DB_DSN, VNT_DB_NAME and VNT_DB_USER. The
// password comes from --password-file, else from VNT_DB_PASSWORD. A tool adds
// DatabaseOptions::kValueOptions to the value options of its grammar and its
// usage text starts with DatabaseOptions::kUsage.

#include <optional>
#include <string>
#include <vector>

#include "Database/Interface/ConnectionString.h"
#include "Sharewell/CommandLine/CommandLine.h"

class DatabaseOptions {
public:
    static const std::vector<std::string> kValueOptions;
    // "[--dsn NAME | --driver NAME --server HOST[,PORT]] [--database NAME]
    // [--user NAME] [--password-file FILE]", without a line end.
    static const char kUsage[];

    // Takes the options from a line read with kValueOptions among its value
    // options. UsageError when --dsn and --driver are both given, or
    // --driver or --server alone.
    explicit DatabaseOptions(const CommandLine& line);

    // Whether --dsn or --driver chose the server (not the private instance).
    bool NamesServer() const { return dsn_.has_value() || driver_.has_value(); }
    // --database, else the private instance's database when no server was
    // named, else empty (the data source's or the login's own).
    std::string Database() const;
    // The settings to reach a database of the server (empty: the default
    // one); the application name is what the server shows for the session.
    // Reads the password each time: UsageError "cannot read FILE" when the
    // password file cannot be read. UsageError with a sentence when no
    // server is named and the private instance's VNT_DB_DSN is not set.
    DatabaseConnectionSettings Settings(const std::string& database, const std::string& application) const;

private:
    std::string ReadPassword() const;

    std::optional<std::string> dsn_;
    std::optional<std::string> driver_;
    std::optional<std::string> server_;
    std::optional<std::string> database_;
    std::optional<std::string> user_;
    std::optional<std::string> passwordFile_;
};
