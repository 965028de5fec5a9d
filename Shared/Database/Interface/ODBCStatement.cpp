/*
 * Runs SQL on a statement handle and turns return codes into results or exceptions. A statement is
 * prepared and executed, or executed directly, then fetched row by row until Fetch returns false,
 * with GetStringData reading single columns. SQL_NO_DATA is an ordinary outcome when executing or
 * fetching, so it is sorted out before the check, which would throw. Copies share the handle
 * through a count, and the last one frees it.
 */
#include "Database/Interface/ODBCStatement.h"

#include <sqlext.h>

#include <utility>

#include "Database/Interface/ODBCDiagnostics.h"

namespace {

constexpr std::size_t kFirstRoundBytes = 1024;
constexpr std::size_t kLaterRoundBytes = 8192;

// ODBC takes the text as non-const, so callers pass a copy of their own. std::string ends in a
// terminator, which SQL_NTS relies on.
SQLCHAR* SQLText(std::string& text) { return reinterpret_cast<SQLCHAR*>(text.data()); }

}  // namespace

ODBCStatement::ODBCStatement(SQLHDBC connection) {
    SQLHSTMT handle = SQL_NULL_HSTMT;
    const SQLRETURN code = SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle);
    handle_ = handle;
    if (code != SQL_SUCCESS) {
        // The destructor does not run when a constructor throws, so a handle that was allocated
        // has to be freed by hand. The diagnostics are read from the connection.
        try {
            CheckODBCReturn(code, connection, SQL_HANDLE_DBC);
        } catch (...) {
            if (handle_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, handle_);
            handle_ = SQL_NULL_HSTMT;
            throw;
        }
    }
}

// Moving the base leaves other.handle_ untouched, so it can still be read; it is then set to null
// so that other frees nothing.
ODBCStatement::ODBCStatement(ODBCStatement&& other) noexcept
    : ReferenceCounterPL(std::move(other)), handle_(std::exchange(other.handle_, SQLHSTMT{})) {}

ODBCStatement& ODBCStatement::operator=(ODBCStatement other) noexcept {
    Swap(other);
    std::swap(handle_, other.handle_);
    return *this;
}

ODBCStatement::~ODBCStatement() {
    if (ReleaseReference() && handle_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, handle_);
}

void ODBCStatement::CheckReturnCode(SQLRETURN code) const { CheckODBCReturn(code, handle_, SQL_HANDLE_STMT); }

void ODBCStatement::Prepare(const std::string& sql) {
    std::string text(sql);
    CheckReturnCode(SQLPrepare(handle_, SQLText(text), SQL_NTS));
}

void ODBCStatement::Execute() {
    const SQLRETURN code = SQLExecute(handle_);
    // An UPDATE or DELETE that touched no row reports SQL_NO_DATA, which is no failure.
    if (code != SQL_NO_DATA) CheckReturnCode(code);
}

void ODBCStatement::ExecuteAndCloseCursor() {
    Execute();
    CloseCursor();
}

void ODBCStatement::ExecuteDirect(const std::string& sql) {
    std::string text(sql);
    const SQLRETURN code = SQLExecDirect(handle_, SQLText(text), SQL_NTS);
    if (code != SQL_NO_DATA) CheckReturnCode(code);
}

bool ODBCStatement::Fetch() {
    const SQLRETURN code = SQLFetch(handle_);
    if (code == SQL_NO_DATA) return false;
    CheckReturnCode(code);
    return true;
}

bool ODBCStatement::MoreResults() {
    const SQLRETURN code = SQLMoreResults(handle_);
    if (code == SQL_NO_DATA) return false;
    CheckReturnCode(code);
    return true;
}

// Unlike SQLCloseCursor, SQLFreeStmt with SQL_CLOSE also succeeds when no cursor is open.
void ODBCStatement::CloseCursor() { CheckReturnCode(SQLFreeStmt(handle_, SQL_CLOSE)); }

void ODBCStatement::UnbindColumns() { CheckReturnCode(SQLFreeStmt(handle_, SQL_UNBIND)); }

void ODBCStatement::ResetParameters() { CheckReturnCode(SQLFreeStmt(handle_, SQL_RESET_PARAMS)); }

std::int32_t ODBCStatement::GetRowCount() {
    SQLLEN count = 0;
    CheckReturnCode(SQLRowCount(handle_, &count));
    return static_cast<std::int32_t>(count);
}

void ODBCStatement::SetAttribute(SQLINTEGER attribute, SQLINTEGER value) {
    CheckReturnCode(
        SQLSetStmtAttr(handle_, attribute, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(value)), SQL_IS_INTEGER));
}

// Returns with the first waiting parameter already selected if the driver asks for data. The
// caller sends its value with PutData, in pieces if need be, and calls NextParameter until no more
// is needed.
ODBCDataAtExecution ODBCStatement::ExecuteWithDataAtExecution() {
    ODBCDataAtExecution data(handle_);
    data.TakeCode(SQLExecute(handle_));
    if (data.NeedsData()) data.NextParameter();
    return data;
}

void ODBCDataAtExecution::TakeCode(SQLRETURN code) {
    lastCode_ = code;
    // SQL_NO_DATA: the statement ran and touched no row.
    if (code != SQL_NEED_DATA && code != SQL_NO_DATA) CheckODBCReturn(code, statement_, SQL_HANDLE_STMT);
}

void ODBCDataAtExecution::PutData(ConstData data) {
    CheckODBCReturn(SQLPutData(statement_, const_cast<char*>(data.begin), static_cast<SQLLEN>(data.size())), statement_,
                    SQL_HANDLE_STMT);
}

// token_ receives the value bound for the parameter wanted next. The call after the last parameter
// runs the statement, so the statement's own errors surface here.
void ODBCDataAtExecution::NextParameter() { TakeCode(SQLParamData(statement_, &token_)); }

// Returns the length in bytes, or -1 for NULL. The text is empty for NULL and for an empty value
// alike, so only the result tells them apart.
long ODBCStatement::GetStringData(SQLUSMALLINT column, std::string& text, SQLSMALLINT cType) {
    // A first round of 1,024 bytes into a buffer on the stack, so that a
    // short value costs one copy of its own length; when the value is cut,
    // one growing buffer: it grows to the total the driver reports (plus the
    // terminator of character data), or by 8,192 bytes when it reports none.
    char first[kFirstRoundBytes];
    SQLLEN indicator = 0;
    const SQLRETURN firstCode =
        SQLGetData(handle_, column, cType, first, static_cast<SQLLEN>(sizeof first), &indicator);
    if ((firstCode == SQL_SUCCESS || firstCode == SQL_SUCCESS_WITH_INFO) && indicator == SQL_NULL_DATA) {
        text.clear();
        return -1;
    }
    if (firstCode == SQL_SUCCESS) {
        text.assign(first, static_cast<std::size_t>(indicator));
        return static_cast<long>(text.size());
    }
    // A cut value is no error and skips the check, which would log it. Other codes throw,
    // SQL_NO_DATA among them.
    if (firstCode != SQL_SUCCESS_WITH_INFO) CheckReturnCode(firstCode);
    // Cut: character data ends in a terminator the driver wrote in the last byte.
    text.assign(first, sizeof first);
    // For character data 1,023 bytes count, so that the next round overwrites the terminator; for
    // binary data all 1,024 do.
    std::size_t received = text.size() - (cType == SQL_C_CHAR ? 1 : 0);
    if (indicator != SQL_NO_TOTAL) {
        // The indicator is the full length here. For 3,000 characters the buffer becomes 3,001
        // bytes; the next call writes at 1,023 with room for 1,978, just enough for the remaining
        // 1,977 and the terminator.
        text.resize(static_cast<std::size_t>(indicator) + 1, '\0');
    } else {
        text.resize(text.size() + kLaterRoundBytes, '\0');
    }
    for (;;) {
        const SQLRETURN code = SQLGetData(handle_, column, cType, text.data() + received,
                                          static_cast<SQLLEN>(text.size() - received), &indicator);
        if ((code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO) && indicator == SQL_NULL_DATA) {
            text.clear();
            return -1;
        }
        if (code == SQL_SUCCESS) {
            // In later rounds the indicator counts what was left before the call: 1,023 + 1,977 =
            // 3,000, which also cuts off the terminator.
            text.resize(received + static_cast<std::size_t>(indicator));
            return static_cast<long>(text.size());
        }
        if (code != SQL_SUCCESS_WITH_INFO) CheckReturnCode(code);
        // Cut again, so the buffer is full up to its end; the next round goes on from there with
        // 8,192 bytes more.
        received = text.size() - (cType == SQL_C_CHAR ? 1 : 0);
        text.resize(text.size() + kLaterRoundBytes, '\0');
    }
}

long ODBCStatement::GetStringData(SQLUSMALLINT column, StringPL& text, SQLSMALLINT cType) {
    std::string value;
    const long length = GetStringData(column, value, cType);
    text = StringPL(std::move(value));
    return length;
}

// The length is dropped, so NULL and an empty value both come back as an empty string.
std::string ODBCStatement::GetBinaryData(SQLUSMALLINT column) {
    std::string bytes;
    GetStringData(column, bytes, SQL_C_BINARY);
    return bytes;
}

// The statement is freed on return and its results with it; what the SQL changed in the session,
// such as an open transaction, stays with the connection.
void ExecuteSQLStatement(SQLHDBC connection, const std::string& sql) {
    ODBCStatement statement(connection);
    statement.ExecuteDirect(sql);
}
