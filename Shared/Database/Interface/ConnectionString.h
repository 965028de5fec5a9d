#pragma once
// Where a program finds the server database, and the ODBC connection string
// built from it.
//
// Every value is placed so that it cannot add settings of its own. The
// psqlODBC driver takes "{...}" quoting (with "}" written twice) for the
// password and the driver options; the driver name is quoted for the driver
// manager; the other values (data source, server, port, database, user) cannot
// be quoted by this driver, so a value holding ";", "{" or "}" is refused with
// InvalidConnectionSetting. No value may hold a NUL byte.
//
// The texts, by form (brackets mark optional parts):
//   DSN:    DSN=<dsn>[;Database=<database>];UID=<user>;PWD={<password>}
//   driver: Driver={<driver>};Server=<host>[;Port=<port>];Database=<database>;UID=<user>;PWD={<password>}
// followed by ;SSLmode=<mode> when one is set, and by
// ;pqopt={application_name='<application>' passfile='<file>'} with those of
// the two that are set (the server shows the application beside the session;
// libpq reads the password from the file when PWD is empty). The driver form names
// the database "VIVazododuvo" when none is set; its server may be written
// "host,port" as for the original server, and then gives the two keys.

#include <string>
#include <string_view>

struct DatabaseConnectionSettings {
    std::string Database;  // may be empty
    std::string Server;    // driver form: host, or host,port
    std::string Driver;    // driver form: the ODBC driver name
    std::string DSN;       // DSN form: the data source name
    std::string UID;
    std::string PWD;
    bool UseDSN = false;
    std::string APP;  // reported to the server; may be empty
    // How the connection uses TLS ("disable", "allow", "prefer", "require",
    // "verify-ca", "verify-full"); empty leaves the driver's own setting.
    std::string SSLMode;
    // The PostgreSQL password file read when PWD is empty; empty leaves
    // libpq's own choice (PGPASSFILE, ~/.pgpass).
    std::string PasswordFile;

    // UseDSN false; Database, DSN and APP empty.
    static DatabaseConnectionSettings ForDriver(const std::string& server, const std::string& driver,
                                                const std::string& user, const std::string& password);
    // UseDSN true; Database, Server, Driver and APP empty.
    static DatabaseConnectionSettings ForDSN(const std::string& dsn, const std::string& user,
                                             const std::string& password);
};

// The name the settings go by where a connection hands them back.
using ConnectionParameters = DatabaseConnectionSettings;

// The database the driver form names when the settings name none.
inline constexpr const char* kDefaultDriverFormDatabase = "VIVazododuvo";

// The connection string of the settings, as above. InvalidConnectionSetting
// for a value that cannot be placed safely.
std::string BuildConnectionString(const DatabaseConnectionSettings& settings);

// Pieces for other builders of connection strings:
// "{" + value with every "}" doubled + "}" (InvalidConnectionSetting for NUL).
std::string QuoteConnectionValue(std::string_view name, std::string_view value);
// The value unchanged; InvalidConnectionSetting when it holds ";", "{", "}" or NUL.
std::string_view CheckPlainConnectionValue(std::string_view name, std::string_view value);
