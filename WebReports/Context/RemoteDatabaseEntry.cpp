/*
 * Builds two texts from one entry's fields: a name text without the login, and the full connection
 * string.
 */
#include "WebReports/Context/RemoteDatabaseEntry.h"

#include <utility>

RemoteDatabaseEntry::RemoteDatabaseEntry(std::string databaseName) : name(std::move(databaseName)) {}

std::string RemoteDatabaseEntry::GetDSNNameText() const {
    if (isDSN) return dsnName;
    std::string text = "Driver=" + driver + ";Server=" + server + ";Database=VIVazododuvo";
    if (trustedConnection) text += ";trusted_connection=yes";
    return text;
}

std::string RemoteDatabaseEntry::GetConnectionString() const {
    std::string text = isDSN ? "DSN=" + dsnName : "Driver=" + driver + ";Server=" + server + ";Database=VIVazododuvo";
    // A trusted connection carries no login. Otherwise the text holds the password in the clear,
    // so keep it out of pages and logs.
    if (trustedConnection)
        text += ";trusted_connection=yes";
    else
        text += ";uid=" + userName + ";pwd=" + password;
    return text;
}
