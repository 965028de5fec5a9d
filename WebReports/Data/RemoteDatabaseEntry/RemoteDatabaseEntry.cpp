/*
 * Builds the connection texts of a remote database, either around a data source name or from
 * driver, server and database through one shared helper.
 */
#include "WebReports/Data/RemoteDatabaseEntry/RemoteDatabaseEntry.h"

#include <utility>

#include "Database/Interface/ConnectionString.h"

RemoteDatabaseEntry::RemoteDatabaseEntry(std::string databaseName) : name(std::move(databaseName)) {}

std::string RemoteDatabaseEntry::GetDriverConnectionText() const {
    return "Driver=" + driver + ";Server=" + server +
           ";Database=" + (database.empty() ? std::string(kDefaultDriverFormDatabase) : database);
}

std::string RemoteDatabaseEntry::GetDSNNameText() const {
    // A data source name goes out alone. The driver form has ";" in it, which is how
    // ReadRemoteDatabase tells the two apart.
    if (isDSN) return dsnName;
    std::string text = GetDriverConnectionText();
    if (trustedConnection) text += ";trusted_connection=yes";
    return text;
}

std::string RemoteDatabaseEntry::GetConnectionString() const {
    std::string text = isDSN ? "DSN=" + dsnName : GetDriverConnectionText();
    if (trustedConnection)
        text += ";trusted_connection=yes";
    else
        text += ";uid=" + userName + ";pwd=" + password;
    return text;
}
