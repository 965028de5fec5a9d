#include "ReportIngest/Queries/ParameterBinding.h"

#include <limits>

#include "Sharewell/Base/Exceptions.h"

void BindInputParameter(ODBCStatement& statement, SQLUSMALLINT number, SQLSMALLINT cType, SQLSMALLINT sqlType,
                        const void* field, SQLULEN columnSize, SQLSMALLINT decimalDigits) {
    statement.CheckReturnCode(SQLBindParameter(statement, number, SQL_PARAM_INPUT, cType, sqlType, columnSize,
                                               decimalDigits, const_cast<void*>(field), 0, nullptr));
}

void SetRowWiseParameterArray(ODBCStatement& statement, std::size_t rowSize, std::size_t rowCount) {
    constexpr auto kLimit = static_cast<std::size_t>(std::numeric_limits<SQLINTEGER>::max());
    if (rowSize > kLimit || rowCount > kLimit) throw DataOverflow();
    statement.SetAttribute(SQL_ATTR_PARAM_BIND_TYPE, static_cast<SQLINTEGER>(rowSize));
    statement.SetAttribute(SQL_ATTR_PARAMSET_SIZE, static_cast<SQLINTEGER>(rowCount));
}

void ExecuteOnce(ODBCStatement& statement) {
    statement.Execute();
    statement.CloseCursor();
}

void BindTextParameter(ODBCStatement& statement, SQLUSMALLINT number, const std::string& text) {
    BindInputParameter(statement, number, SQL_C_CHAR, SQL_VARCHAR, text.c_str(), text.empty() ? 1 : text.size());
}
