#pragma once
// A small layer over the SQLite library for the local cache files: every call
// checks SQLite's result code and turns a failure into SQLite::Error, and small
// holders close databases, finalize statements and roll back transactions.
// A database handle and its statements are used by one thread at a time.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/Instant.h"

namespace SQLite {

// A failed SQLite call. The text is the database's error message followed by
// " (SQLite error <extended part>-<primary code>)", for example
// "database is locked (SQLite error 0-5)".
class Error : public ExceptionPL {
public:
    Error(int resultCode, const char* message);
    Error(const Error&) = default;
    ~Error() override;

    int GetResultCode() const noexcept { return resultCode_; }

private:
    int resultCode_;
};

// A scalar query returned no row or more than one.
VNT_DECLARE_EXCEPTION(ScalarResultExpected, DebuggableException);

// Finalizes a non-null statement.
void FinalizeStatement(sqlite3_stmt* statement) noexcept;

// Closes its database when it goes. A close that fails there (statements
// still prepared) is not thrown; the database is then closed as soon as its
// last statement is finalized.
struct DatabaseCloser {
    void operator()(sqlite3* database) const noexcept;
};
using DatabaseHolder = std::unique_ptr<sqlite3, DatabaseCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const noexcept { FinalizeStatement(statement); }
};
using StatementHolder = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Opens (creating when absent) the database file at the path, whose bytes are
// passed unchanged, and switches extended result codes on. A failed open
// still closes the handle.
DatabaseHolder OpenDatabase(const std::string& path);
// The same with a busy time-out (SetBusyTimeout).
DatabaseHolder OpenDatabase(const std::string& path, TimeInterval busyTimeout);

// How long a statement waits for a lock held by another connection.
void SetBusyTimeout(sqlite3* database, int milliseconds);
// The same from an interval; intervals beyond 2,147,483,647 ms are that many.
void SetBusyTimeout(sqlite3* database, TimeInterval timeout);

// Runs SQL text, calling back for each result row (the callback may be null).
void Execute(sqlite3* database, const std::string& sql, sqlite3_callback callback = nullptr,
             void* callbackArgument = nullptr);

// Prepares the first statement of the text (length in bytes, -1 up to the NUL).
StatementHolder Prepare(sqlite3* database, const char* sql, int length = -1);
inline StatementHolder Prepare(sqlite3* database, const std::string& sql) {
    return Prepare(database, sql.c_str(), static_cast<int>(sql.size()));
}

// Parameters are numbered from 1. Texts are copied by SQLite unless the
// destructor says otherwise.
void BindInt(sqlite3_stmt* statement, int index, std::int32_t value);
void BindInt64(sqlite3_stmt* statement, int index, std::int64_t value);
void BindText(sqlite3_stmt* statement, int index, const char* text, int length,
              sqlite3_destructor_type destructor = SQLITE_TRANSIENT);
inline void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    BindText(statement, index, text.data(), static_cast<int>(text.size()));
}

// Columns of the current row, numbered from 0; NULL reads as 0 or "".
std::int32_t ColumnInt(sqlite3_stmt* statement, int column);
std::int64_t ColumnInt64(sqlite3_stmt* statement, int column);
std::string ColumnText(sqlite3_stmt* statement, int column);

// Rows changed by the last INSERT, UPDATE or DELETE on the database.
int GetChangedRowCount(sqlite3* database);

// The one 64-bit value of a query that returns exactly one row;
// ScalarResultExpected otherwise.
std::int64_t QueryScalarInt64(sqlite3* database, const std::string& sql);

// Steps a prepared statement and remembers the code of its last step.
class Cursor {
public:
    explicit Cursor(sqlite3_stmt* statement) : statement_(statement) {}

    // SQLITE_ROW (100) or SQLITE_DONE (101); any other code throws.
    int Step();
    // Makes the statement ready to run again (bindings stay).
    void Reset();

    int GetLastResult() const { return lastResult_; }
    sqlite3_stmt* GetStatement() const { return statement_; }

private:
    sqlite3_stmt* statement_;
    int lastResult_ = SQLITE_OK;
};

// "begin transaction" at construction; Commit runs "commit transaction".
// Destroyed while still open (no commit, or a failed one) it runs "rollback
// transaction" and ignores a failure of that.
class Transaction {
public:
    explicit Transaction(sqlite3* database);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    void Commit();
    bool IsOpen() const { return open_; }

private:
    sqlite3* database_;
    bool open_ = false;
};

}  // namespace SQLite
