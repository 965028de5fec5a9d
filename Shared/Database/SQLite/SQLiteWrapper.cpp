/*
 * Wraps the SQLite C interface so that failing result codes become exceptions and handles have
 * owners. Calls that return a result code mostly pass it to CheckResult, which throws Error with
 * the connection's message. A connection comes from OpenDatabase, statements from Prepare, and a
 * Cursor steps through their rows. Statements should be finalized before their connection is
 * closed, since SQLite refuses a plain close while any remain. Transaction rolls back on
 * destruction unless Commit has succeeded.
 */
#include "Database/SQLite/SQLiteWrapper.h"
#include "Database/SQLite/SQLiteWrapperInternal.h"

#include <limits>

namespace SQLite {

namespace {

// An extended SQLite code keeps the primary code in its low byte and the detail above it: 517 is 2
// * 256 + 5 and prints as "2-5", while a plain 5 prints as "0-5".
std::string ErrorText(int resultCode, const char* message) {
    const auto code = static_cast<unsigned>(resultCode);
    return std::string(message ? message : "") + " (SQLite error " + std::to_string(code >> 8) + "-" +
           std::to_string(code & 0xFFu) + ")";
}

}  // namespace

Error::Error(int resultCode, const char* message)
    : ExceptionPL(ErrorText(resultCode, message)), resultCode_(resultCode) {}

Error::~Error() = default;

void CheckResult(int resultCode, sqlite3* database) {
    if (resultCode == SQLITE_OK) return;
    // The message describes the connection's latest call, so the check must come before any other
    // call on it.
    throw Error(resultCode, database ? sqlite3_errmsg(database) : "");
}

void FinalizeStatement(sqlite3_stmt* statement) noexcept {
    // The result is dropped because finalize only repeats the error of the statement's last
    // evaluation.
    if (statement) sqlite3_finalize(statement);
}

void CloseDatabase(sqlite3* database) {
    if (!database) return;
    const int result = sqlite3_close(database);
    // A refused close leaves the database open, so its message can be read.
    CheckResult(result, database);
}

void DatabaseCloser::operator()(sqlite3* database) const noexcept {
    try {
        CloseDatabase(database);
    } catch (const Error&) {
        // A deleter must not throw. This variant accepts open statements and frees the connection
        // once the last of them is finalized.
        sqlite3_close_v2(database);
    }
}

DatabaseHolder OpenDatabase(const std::string& path) {
    sqlite3* opened = nullptr;
    const int result = sqlite3_open(path.c_str(), &opened);
    // SQLite usually hands out a handle even when opening fails, and it must still be closed. The
    // holder therefore takes it before the check can throw.
    DatabaseHolder database(opened);
    CheckResult(result, database.get());
    CheckResult(sqlite3_extended_result_codes(database.get(), 1), database.get());
    return database;
}

DatabaseHolder OpenDatabase(const std::string& path, TimeInterval busyTimeout) {
    DatabaseHolder database = OpenDatabase(path);
    SetBusyTimeout(database.get(), busyTimeout);
    return database;
}

void SetBusyTimeout(sqlite3* database, int milliseconds) {
    CheckResult(sqlite3_busy_timeout(database, milliseconds), database);
}

void SetBusyTimeout(sqlite3* database, TimeInterval timeout) {
    const std::int64_t limit = std::numeric_limits<int>::max();
    const std::int64_t milliseconds = timeout.GetMilliseconds();
    // Too long a timeout is cut to the largest int: 30 days are 2592000000 ms and become
    // 2147483647. A bare cast could turn negative, and SQLite takes that as no waiting at all.
    SetBusyTimeout(database, static_cast<int>(milliseconds > limit ? limit : milliseconds));
}

void Execute(sqlite3* database, const std::string& sql, sqlite3_callback callback, void* callbackArgument) {
    // No error text is requested from sqlite3_exec, so there is none to free; CheckResult reads it
    // from the connection. A callback that returns non-zero stops the run and ends in an Error.
    CheckResult(sqlite3_exec(database, sql.c_str(), callback, callbackArgument, nullptr), database);
}

StatementHolder Prepare(sqlite3* database, const char* sql, int length) {
    sqlite3_stmt* prepared = nullptr;
    // Only the first statement in the text is compiled. Text with nothing but blanks or comments
    // succeeds and yields an empty holder.
    const int result = sqlite3_prepare_v2(database, sql, length, &prepared, nullptr);
    StatementHolder statement(prepared);
    CheckResult(result, database);
    return statement;
}

// Parameter indexes start at 1, whereas the column numbers of the readers below start at 0. A
// statement that has been stepped must be reset before it is bound again.
void BindInt(sqlite3_stmt* statement, int index, std::int32_t value) {
    CheckResult(sqlite3_bind_int(statement, index, value), sqlite3_db_handle(statement));
}

void BindInt64(sqlite3_stmt* statement, int index, std::int64_t value) {
    CheckResult(sqlite3_bind_int64(statement, index, value), sqlite3_db_handle(statement));
}

void BindText(sqlite3_stmt* statement, int index, const char* text, int length, sqlite3_destructor_type destructor) {
    // The destructor argument settles ownership: with SQLITE_STATIC the text must stay valid while
    // bound, with SQLITE_TRANSIENT SQLite takes its own copy.
    CheckResult(sqlite3_bind_text(statement, index, text, length, destructor), sqlite3_db_handle(statement));
}

std::int32_t ColumnInt(sqlite3_stmt* statement, int column) { return sqlite3_column_int(statement, column); }

std::int64_t ColumnInt64(sqlite3_stmt* statement, int column) { return sqlite3_column_int64(statement, column); }

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    // The length is asked for after the text, because fetching the text may convert the value and
    // change its size. Using it keeps embedded zero bytes; NULL comes back as an empty string.
    const int length = sqlite3_column_bytes(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)) : std::string();
}

int GetChangedRowCount(sqlite3* database) { return sqlite3_changes(database); }

std::int64_t QueryScalarInt64(sqlite3* database, const std::string& sql) {
    StatementHolder statement = Prepare(database, sql);
    Cursor cursor(statement.get());
    if (cursor.Step() != SQLITE_ROW) throw ScalarResultExpected();
    // The value is read before the second step, which discards the row. That step proves there was
    // only one row. A NULL, such as max() over an empty table, reads as 0.
    const std::int64_t value = ColumnInt64(statement.get(), 0);
    if (cursor.Step() != SQLITE_DONE) throw ScalarResultExpected();
    return value;
}

int Cursor::Step() {
    lastResult_ = sqlite3_step(statement_);
    if (lastResult_ != SQLITE_ROW && lastResult_ != SQLITE_DONE) {
        CheckResult(lastResult_, sqlite3_db_handle(statement_));
    }
    return lastResult_;
}

// After a failed step sqlite3_reset returns that step's error again, so this can throw although
// the statement has been reset.
void Cursor::Reset() { CheckResult(sqlite3_reset(statement_), sqlite3_db_handle(statement_)); }

Transaction::Transaction(sqlite3* database) : database_(database) {
    // A plain begin takes no lock yet, so a busy database may show up only at a later statement.
    // SQLite refuses a begin inside an open transaction.
    Execute(database_, "begin transaction");
    open_ = true;
}

Transaction::~Transaction() {
    if (!open_) return;
    try {
        Execute(database_, "rollback transaction");
    } catch (const Error&) {
        // A failed rollback must not replace an exception on its way.
    }
    open_ = false;
}

void Transaction::Commit() {
    Execute(database_, "commit transaction");
    // Reached only if the commit worked. After a failed one open_ stays true, so the destructor
    // still rolls back.
    open_ = false;
}

}  // namespace SQLite
