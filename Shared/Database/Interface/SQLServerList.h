#pragma once
// The database servers the ODBC driver can find, for the screens where a
// server is chosen. The driver is asked through SQLBrowseConnect; a driver that
// cannot browse (psqlODBC cannot) finds no servers, which is no error.

#include <sql.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ODBCEnvironment;
class AutoODBCDatabaseHandle;

// What the driver is asked to browse with: its name from the project's ODBC
// driver list (scripts/odbc/odbcinst.ini.in).
inline constexpr const char* kBrowseConnectInput = "Driver={PostgreSQL Unicode};";

class SQLServerList {
public:
    // Browses on the environment, which must outlive the list; ODBC errors
    // throw the mapped exception.
    explicit SQLServerList(const ODBCEnvironment& environment, const std::string& browseInput = kBrowseConnectInput);
    SQLServerList(SQLServerList&&) noexcept;
    SQLServerList(const SQLServerList&) = delete;
    SQLServerList& operator=(const SQLServerList&) = delete;
    ~SQLServerList();

    // The server names in the order the driver reported them.
    const std::vector<std::string>& GetServerNames() const { return names_; }

private:
    std::unique_ptr<AutoODBCDatabaseHandle> connection_;
    std::vector<std::string> names_;
};
