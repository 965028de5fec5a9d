/*
 * Each function runs one fixed query on a statement of its own and insists on exactly one row. The
 * value is read between two fetches: the first must find a row, and the second must find none,
 * since it moves the reader off the row. CheckDatabaseVersion builds on GetDatabaseVersion and
 * folds its failures into a single exception type.
 */
#include "Database/Interface/DatabaseVersion.h"

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTimeStamp.h"

std::string GetDatabaseVersion(SQLHDBC connection) {
    ODBCStatement statement(connection);
    statement.ExecuteDirect("select Version from DBINFO");
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) throw NothingReturnedFromQuery();
    // The version keeps its first 64 bytes, up to a NUL.
    std::string version = columns.TextCut(64);
    if (columns.Fetch()) throw UnexpectedResultsException();
    // Without a NUL, find gives npos and substr keeps the whole text.
    return version.substr(0, version.find('\0'));
}

void CheckDatabaseVersion(SQLHDBC connection) {
    std::string version;
    try {
        version = GetDatabaseVersion(connection);
    } catch (const ODBCException&) {
        // Two rows in DBINFO end here as well, because UnexpectedResultsException is an
        // ODBCException too.
        throw DatabaseNotInitialized();
    }
    if (version != RequiredDatabaseVersion) throw BadDatabaseVersion(version);
}

std::int64_t GetDatabaseTimestamp(SQLHDBC connection) {
    ODBCStatement statement(connection);
    statement.ExecuteDirect(kDatabaseTimestampQuery);
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) throw NothingReturnedFromQuery();
    const std::int64_t timestamp = columns.BigInteger();
    if (columns.Fetch()) throw UnexpectedResultsException();
    return timestamp;
}

ZonedTime GetActionSiteCreationTime(SQLHDBC connection) {
    ODBCStatement statement(connection);
    statement.ExecuteDirect("select CreationTime from LOCAL_OBJECT_DEFS where ID = 0 ");
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) throw NoActionSiteFound();
    const TIMESTAMP_STRUCT creationTime = columns.Timestamp();
    if (columns.Fetch()) throw ExceptionPL("A database query unexpectedly returned too many results.");
    return ConvertFromSQLTimeStamp(creationTime);
}
