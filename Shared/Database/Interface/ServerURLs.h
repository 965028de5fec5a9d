#pragma once
// This server's replication URL and the web-reports URLs of the servers that
// aggregate this one.

#include <sql.h>

#include <string>
#include <vector>

#include "Sharewell/Base/Stringy.h"

class DatabaseConnection;

// "select URL from REPLICATION_SERVERS where ServerID = (select ServerID from
// DBINFO)", the first row's URL up to 256 characters; NothingReturnedFromQuery
// without a row.
Stringy QueryReplicationServerURL(SQLHDBC connection);
// The same under the name the site loader uses.
inline Stringy GetOwnServerURL(SQLHDBC connection) { return QueryReplicationServerURL(connection); }

// "select WebReportsURL from AGGREGATEDBY": every row's URL, whole; a NULL
// URL gives an empty text; no rows give an empty list.
std::vector<std::string> GetAggregatingServerURLs(DatabaseConnection& connection);
// The same under the name the web-reports server uses.
inline std::vector<std::string> GetAggregatedByURLs(DatabaseConnection& connection) {
    return GetAggregatingServerURLs(connection);
}
