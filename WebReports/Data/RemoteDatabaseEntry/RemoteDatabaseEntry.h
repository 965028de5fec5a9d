#pragma once
// One enterprise database of the remote-database list: how to reach it and
// whether it is switched off. The registry layout and its reading and writing
// are in WebReports/Data/RemoteDatabases/RemoteDatabases.h.

#include <cstdint>
#include <string>

struct RemoteDatabaseEntry {
    std::int32_t databaseID = -1;  // the ID the global state gave the name, -1 while none
    std::string name;              // the database's name and its registry key
    bool disabled = false;
    std::string dsnName;  // the data source name when isDSN
    std::string userName;
    std::string password;  // kept in clear by the registry; leave empty and use a password file
    std::string server;    // when not isDSN
    std::string driver;    // when not isDSN
    bool trustedConnection = false;
    std::string aggregationError;
    std::int32_t connectionStatus = -1;
    bool isDSN = true;
    std::string webReportsURL;
    std::int32_t lastTimeCacheWritten = 0;
    // Why the server switched the database off ("" when it did not: an
    // administrator did, or the database is on).
    std::string disabledReason;
    // The PostgreSQL database the data source or server holds the data in
    // ("VIVazododuvo" when not set).
    std::string database;

    RemoteDatabaseEntry() = default;
    // The defaults of a new entry of that name (the remote-database list
    // sets the web-reports URL to the server's own).
    explicit RemoteDatabaseEntry(std::string databaseName);

    // The DSNName value: the data source name, or the connection text of the
    // driver, server and database (the one the connection uses, so that the
    // stored text never names another).
    std::string GetDSNNameText() const;
    // The connection text as the original form gave it (for display and the
    // test connection's messages; the connection itself is built safely).
    std::string GetConnectionString() const;

private:
    // "Driver=<driver>;Server=<server>;Database=<database or VIVazododuvo>"
    std::string GetDriverConnectionText() const;
};
