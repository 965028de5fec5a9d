#pragma once
// The two bookkeeping tables of the retrieved-property result cache, in its
// SQLite Master file: COMPUTERS, the computers whose results the cache holds,
// and SEQUENCE, the row version up to which the cache is current.

#include <sqlite3.h>

#include <cstdint>

#include "Database/SQLite/SQLiteWrapper.h"

class CachedComputersTable {
public:
    // Creates the table when missing and prepares its two statements.
    explicit CachedComputersTable(sqlite3* database);

    // True when the computer was added (not there before).
    bool Insert(std::uint32_t computer);
    // True when a row was removed.
    bool Delete(std::uint32_t computer);

private:
    sqlite3* database_;
    SQLite::StatementHolder insert_;
    SQLite::StatementHolder delete_;
};

class CacheSequenceTable {
public:
    // Creates the table when missing.
    explicit CacheSequenceTable(sqlite3* database);

    // The stored sequence; 0 when none is stored.
    std::int64_t Get();
    // Stores the sequence; the table keeps one row whatever was stored
    // before (a stored 0 included).
    void Set(std::int64_t sequence);

private:
    sqlite3* database_;
};

// Steps a statement once and resets it for the next run, also when the step
// fails.
void ExecuteOnce(sqlite3_stmt* statement);
