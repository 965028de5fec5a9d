#pragma once
// The ODBC data sources of the machine and the settings of one of them, as
// the administration tool offers and reads them: CDSNCollection enumerates
// the data sources through the driver manager (SQLDataSources); the
// functions beside it read a data source's entries from the driver
// manager's profile (odbc.ini, through the installer library's
// SQLGetPrivateProfileString) and judge server names. Nothing here throws:
// results and errors are returned as values.

#include <sql.h>

#include <string>
#include <string_view>

class CDSNCollection {
public:
    // The data sources of one kind, in the driver manager's order.
    enum DSNType { SystemDSN = 1, UserDSN = 2, AllDSN = 3 };

    // Allocates an ODBC 3 environment; a failure is kept in the error text
    // ("SQLAllocHandle failed", "SQLSetEnvAttr failed to set ODBC version").
    CDSNCollection();
    CDSNCollection(const CDSNCollection&) = delete;
    CDSNCollection& operator=(const CDSNCollection&) = delete;
    virtual ~CDSNCollection();

    // The first data source of the type (1 system, 2 user, 3 all); false at
    // the end of the list, for an unknown type ("Unknown DSN type", return
    // code -1) and for any failure.
    bool First(std::string& name, int type);
    // The next one; false at the end ("No more DSNs to enumerate").
    bool Next(std::string& name);
    // One SQLDataSources call in the direction; the return code.
    SQLRETURN Fetch(std::string& name, SQLUSMALLINT direction);

    const std::string& GetLastError() const { return lastError_; }
    SQLRETURN GetLastReturnCode() const { return lastReturnCode_; }

private:
    SQLHENV environment_ = SQL_NULL_HENV;
    std::string lastError_;
    SQLRETURN lastReturnCode_ = 0;
};

// An entry of the data source's section of "ODBC.INI" (at most 1,023
// bytes), or the default when there is none; the empty text when the
// installer library cannot be loaded.
std::string GetDSNProfileString(const std::string& dataSourceName, const std::string& entry,
                                const std::string& fallback);
// Whether the driver manager's profile defines the data source (its section
// names a driver); false for an empty name.
bool IsDataSourceDefined(const std::string& dataSourceName);
// Whether the data source's "Trusted_Connection" is "Yes" (any case); false
// for an empty name.
bool IsTrustedConnectionDSN(const std::string& dataSourceName);
// The data source's "Server" entry, else its "Servername" (the PostgreSQL
// driver's spelling); empty when it has neither.
std::string GetDSNServer(const std::string& dataSourceName);
// Whether the name is "(local)", ".", "localhost" or "127.0.0.1" (any case).
bool IsLocalServerName(std::string_view serverName);
