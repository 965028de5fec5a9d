#pragma once
// An ODBC statement and the operations the queries make on it. Every call's
// return code is checked right after it. Parameters and result columns are
// bound and read through ODBCBinding.h; callers that make other ODBC calls of
// their own on the handle pass the code to CheckReturnCode.

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/ReferenceCounterPL.h"
#include "Sharewell/Base/StringPL.h"

// The parameters a statement asks for while it executes with data at
// execution, and the sending of their data.
class ODBCDataAtExecution {
public:
    // Whether the driver asks for (more) data of a parameter.
    bool NeedsData() const { return lastCode_ == SQL_NEED_DATA; }
    // The token of the parameter asked for (what it was bound with).
    SQLPOINTER GetParameterToken() const { return token_; }
    // Sends bytes of the parameter asked for; a value may go in several pieces.
    void PutData(ConstData data);
    // Finishes the parameter and learns the next one (or the end).
    void NextParameter();

private:
    friend class ODBCStatement;
    explicit ODBCDataAtExecution(SQLHSTMT statement) : statement_(statement) {}
    // Stores the code; anything but SQL_NEED_DATA is checked.
    void TakeCode(SQLRETURN code);

    SQLHSTMT statement_;
    SQLRETURN lastCode_ = SQL_SUCCESS;
    SQLPOINTER token_ = nullptr;
};

// A statement handle. Copies share one count; the handle is freed with the last.
class ODBCStatement : public ReferenceCounterPL {
public:
    // Allocates a statement on the connection; a failure is checked against
    // the connection.
    explicit ODBCStatement(SQLHDBC connection);
    ODBCStatement(const ODBCStatement& other) = default;
    ODBCStatement(ODBCStatement&& other) noexcept;
    ODBCStatement& operator=(ODBCStatement other) noexcept;
    ~ODBCStatement();

    SQLHSTMT GetHandle() const { return handle_; }
    operator SQLHSTMT() const { return handle_; }  // NOLINT: handed to ODBC calls as the handle

    // Checks a return code of a call made on this statement.
    void CheckReturnCode(SQLRETURN code) const;

    void Prepare(const std::string& sql);
    // SQL_NO_DATA (a statement that touched no row) is no error.
    void Execute();
    // Executes the prepared statement and ends its result at once; it stays
    // prepared and bound for the next execute.
    void ExecuteAndCloseCursor();
    void ExecuteDirect(const std::string& sql);
    // False after the last row.
    bool Fetch();
    // Moves to the next result of a statement that gives several; false when
    // there is none.
    bool MoreResults();
    // Ends the result of the statement (SQL_CLOSE); the statement stays usable.
    void CloseCursor();
    void UnbindColumns();
    // Drops the parameter bindings (SQL_RESET_PARAMS) before binding again.
    void ResetParameters();
    // Rows the last INSERT, UPDATE or DELETE touched.
    std::int32_t GetRowCount();
    // SQLSetStmtAttr with an integer value.
    void SetAttribute(SQLINTEGER attribute, SQLINTEGER value);

    // Executes a prepared statement whose long parameters were bound with a
    // data-at-execution length; the caller sends their data through the
    // result until NeedsData is false.
    ODBCDataAtExecution ExecuteWithDataAtExecution();

    // The whole value of a column of the current row, read in rounds with
    // SQLGetData. Returns the length in bytes, or -1 for NULL (the text is
    // then empty). cType is SQL_C_CHAR for character columns or SQL_C_BINARY
    // for the bytes of a binary column.
    long GetStringData(SQLUSMALLINT column, std::string& text, SQLSMALLINT cType = SQL_C_CHAR);
    long GetStringData(SQLUSMALLINT column, StringPL& text, SQLSMALLINT cType = SQL_C_CHAR);
    // The same under the name the replication code uses.
    long GetLongData(SQLUSMALLINT column, std::string& buffer, SQLSMALLINT cType) {
        return GetStringData(column, buffer, cType);
    }
    // The bytes of a column (SQL_C_BINARY); NULL gives no bytes. A zero byte
    // follows the end in memory.
    std::string GetBinaryData(SQLUSMALLINT column);

private:
    SQLHSTMT handle_ = SQL_NULL_HSTMT;
};

// Executes one SQL text directly on a new statement, discarding any result;
// SQL_NO_DATA is no error. The statement is freed on every path.
void ExecuteSQLStatement(SQLHDBC connection, const std::string& sql);
