#pragma once
// One-row queries that every database-side program needs beside its real
// work: the schema version check, the row-version high-water mark and the
// master action site's creation time. Each opens its own statement on the
// connection handle and frees it on every path.

#include <sql.h>

#include <cstdint>
#include <string>

#include "Database/Interface/DatabaseQueryErrors.h"
#include "Sharewell/Time/ZonedTime.h"

// The one schema version this program works with, compared byte for byte.
inline constexpr const char* RequiredDatabaseVersion = "Viravoziri 1.97";

// The database's current row version. The row-version schema defines the SQL
// function database_timestamp(): the high-water mark below which every row
// version belongs to a committed (or rolled back) transaction, the
// counterpart of the original server's @@DBTS.
inline constexpr const char* kDatabaseTimestampQuery = "SELECT CAST ( database_timestamp() AS BIGINT )";

// "select Version from DBINFO" (up to 64 characters): NothingReturnedFromQuery
// without a row, UnexpectedResultsException with a second one.
std::string GetDatabaseVersion(SQLHDBC connection);

// Returns when the version is exactly RequiredDatabaseVersion. Any
// ODBCException while reading it (no DBINFO table, no row, a NULL version)
// becomes DatabaseNotInitialized; another version BadDatabaseVersion.
void CheckDatabaseVersion(SQLHDBC connection);

// The row-version high-water mark (kDatabaseTimestampQuery):
// NothingReturnedFromQuery without a row, UnexpectedResultsException with two.
std::int64_t GetDatabaseTimestamp(SQLHDBC connection);

// "select CreationTime from LOCAL_OBJECT_DEFS where ID = 0 " at offset 0:
// NoActionSiteFound without a row; a second row gives a plain ExceptionPL
// "A database query unexpectedly returned too many results.".
ZonedTime GetActionSiteCreationTime(SQLHDBC connection);
