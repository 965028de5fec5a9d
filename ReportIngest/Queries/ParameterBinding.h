#pragma once
// Binding input parameters to fields of caller-owned rows, and the row-wise
// parameter arrays that send a whole list in one execute. Internal to the
// fill service's statements.

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <string>
#include <vector>

#include "Database/Interface/ODBCStatement.h"

// Binds input parameter `number` to a field. The driver only reads input
// parameters, so the field may belong to a const row.
void BindInputParameter(ODBCStatement& statement, SQLUSMALLINT number, SQLSMALLINT cType, SQLSMALLINT sqlType,
                        const void* field, SQLULEN columnSize = 0, SQLSMALLINT decimalDigits = 0);

inline void BindIntegerParameter(ODBCStatement& statement, SQLUSMALLINT number, const void* field) {
    BindInputParameter(statement, number, SQL_C_SLONG, SQL_INTEGER, field);
}
inline void BindBigIntParameter(ODBCStatement& statement, SQLUSMALLINT number, const void* field) {
    BindInputParameter(statement, number, SQL_C_SBIGINT, SQL_BIGINT, field);
}
inline void BindByteParameter(ODBCStatement& statement, SQLUSMALLINT number, const void* field) {
    BindInputParameter(statement, number, SQL_C_UTINYINT, SQL_TINYINT, field);
}
inline void BindSmallIntParameter(ODBCStatement& statement, SQLUSMALLINT number, const void* field) {
    BindInputParameter(statement, number, SQL_C_SSHORT, SQL_SMALLINT, field);
}
// A timestamp to the second (column size 19, no fraction digits).
inline void BindTimestampParameter(ODBCStatement& statement, SQLUSMALLINT number, const void* field) {
    BindInputParameter(statement, number, SQL_C_TIMESTAMP, SQL_TIMESTAMP, field, 19, 0);
}
// A NUL-terminated text of any length.
inline void BindLongTextParameter(ODBCStatement& statement, SQLUSMALLINT number, const char* text) {
    BindInputParameter(statement, number, SQL_C_CHAR, SQL_LONGVARCHAR, text);
}

// Makes the statement send `rowCount` rows of `rowSize` bytes each, starting
// at the rows the parameters are bound to (row-wise binding).
void SetRowWiseParameterArray(ODBCStatement& statement, std::size_t rowSize, std::size_t rowCount);

// One execute of a prepared statement over its bound parameter array, then
// the cursor closed.
void ExecuteOnce(ODBCStatement& statement);

// A NUL-terminated text bound as VARCHAR of its own length; the string must
// stay unchanged until the statement has executed.
void BindTextParameter(ODBCStatement& statement, SQLUSMALLINT number, const std::string& text);
