#pragma once
// The parts of SQLiteWrapper that only its own file and its tests use; not for
// other production code.

#include "Database/SQLite/SQLiteWrapper.h"

namespace SQLite {

// Returns for SQLITE_OK; throws Error with the code and the database's message
// (empty for a null database) otherwise.
void CheckResult(int resultCode, sqlite3* database);

// sqlite3_close, checked; nothing for a null database. Closing while
// statements are still prepared fails with the busy code and throws.
void CloseDatabase(sqlite3* database);

}  // namespace SQLite
