#include "Database/Interface/ServerURLs.h"

#include <sqlext.h>

#include <array>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/ODBCStatement.h"

Stringy QueryReplicationServerURL(SQLHDBC connection) {
    ODBCStatement statement(connection);
    std::array<char, 257> url{};
    statement.CheckReturnCode(
        SQLBindCol(statement, 1, SQL_C_CHAR, url.data(), static_cast<SQLLEN>(url.size()), nullptr));
    statement.ExecuteDirect("select URL from REPLICATION_SERVERS where ServerID = (select ServerID from DBINFO)");
    if (!statement.Fetch()) throw NothingReturnedFromQuery();
    return Stringy(url.data());
}

std::vector<std::string> GetAggregatingServerURLs(DatabaseConnection& connection) {
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect("select WebReportsURL from AGGREGATEDBY");
    std::vector<std::string> urls;
    while (statement.Fetch()) {
        std::string url;
        statement.GetStringData(1, url, SQL_C_CHAR);
        urls.push_back(std::move(url));
    }
    return urls;
}
