#include "Database/Interface/DatabaseVersion.h"

#include <sqlext.h>

#include <array>

#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTimeStamp.h"

std::string GetDatabaseVersion(SQLHDBC connection) {
    ODBCStatement statement(connection);
    statement.ExecuteDirect("select Version from DBINFO");
    std::array<char, 65> version{};
    statement.CheckReturnCode(
        SQLBindCol(statement, 1, SQL_C_CHAR, version.data(), static_cast<SQLLEN>(version.size()), nullptr));
    if (!statement.Fetch()) throw NothingReturnedFromQuery();
    if (statement.Fetch()) throw UnexpectedResultsException();
    return std::string(version.data());
}

void CheckDatabaseVersion(SQLHDBC connection) {
    std::string version;
    try {
        version = GetDatabaseVersion(connection);
    } catch (const ODBCException&) {
        throw DatabaseNotInitialized();
    }
    if (version != RequiredDatabaseVersion) throw BadDatabaseVersion(version);
}

std::int64_t GetDatabaseTimestamp(SQLHDBC connection) {
    ODBCStatement statement(connection);
    statement.ExecuteDirect(kDatabaseTimestampQuery);
    SQLBIGINT timestamp = 0;
    statement.CheckReturnCode(SQLBindCol(statement, 1, SQL_C_SBIGINT, &timestamp, sizeof timestamp, nullptr));
    if (!statement.Fetch()) throw NothingReturnedFromQuery();
    if (statement.Fetch()) throw UnexpectedResultsException();
    return timestamp;
}

ZonedTime GetActionSiteCreationTime(SQLHDBC connection) {
    ODBCStatement statement(connection);
    statement.ExecuteDirect("select CreationTime from LOCAL_OBJECT_DEFS where ID = 0 ");
    TIMESTAMP_STRUCT creationTime{};
    statement.CheckReturnCode(SQLBindCol(statement, 1, SQL_C_TIMESTAMP, &creationTime, sizeof creationTime, nullptr));
    if (!statement.Fetch()) throw NoActionSiteFound();
    if (statement.Fetch()) throw ExceptionPL("A database query unexpectedly returned too many results.");
    return ConvertFromSQLTimeStamp(creationTime);
}
