/*
 * Reads server URLs over an existing ODBC connection, either the single one of this server, which
 * must exist, or a list that may be empty.
 */
#include "Database/Interface/ServerURLs.h"

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"

Stringy QueryReplicationServerURL(SQLHDBC connection) {
    ODBCStatement statement(connection);
    // The inner query may give one ServerID at most. Without a DBINFO row it is NULL, which
    // matches no server, and the call ends in the throw below.
    statement.ExecuteDirect("select URL from REPLICATION_SERVERS where ServerID = (select ServerID from DBINFO)");
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) throw NothingReturnedFromQuery();
    // The URL keeps its first 256 bytes, up to a NUL.
    const std::string url = columns.TextCut(256);
    return Stringy(url.c_str());
}

std::vector<std::string> GetAggregatingServerURLs(DatabaseConnection& connection) {
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect("select WebReportsURL from AGGREGATEDBY");
    std::vector<std::string> urls;
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) urls.push_back(columns.OptionalText().value_or(std::string()));
    return urls;
}
