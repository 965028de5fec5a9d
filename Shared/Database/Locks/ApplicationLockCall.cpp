#include "Database/Locks/ApplicationLockCall.h"

#include <sqlext.h>

#include "Database/Interface/ODBCErrors.h"

ApplicationLockCall::ApplicationLockCall(SQLHDBC connection) : statement_(connection) {
    statement_.CheckReturnCode(SQLBindParameter(statement_, 1, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                                &result_, sizeof result_, &resultIndicator_));
}

void ApplicationLockCall::AddText(const std::string& text, SQLULEN columnSize) {
    std::string& buffer = texts_.emplace_back(text);
    SQLLEN& indicator = indicators_.emplace_back(SQL_NTS);
    statement_.CheckReturnCode(SQLBindParameter(statement_, NextParameter(), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                                columnSize, 0, buffer.data(), static_cast<SQLLEN>(buffer.size() + 1),
                                                &indicator));
}

void ApplicationLockCall::AddInteger(std::optional<int> value) {
    SQLINTEGER& buffer = integers_.emplace_back(value.value_or(0));
    SQLLEN& indicator = indicators_.emplace_back(value ? 0 : SQL_NULL_DATA);
    statement_.CheckReturnCode(SQLBindParameter(statement_, NextParameter(), SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER,
                                                0, 0, &buffer, sizeof buffer, &indicator));
}

int ApplicationLockCall::Execute(const std::string& call) {
    resultIndicator_ = SQL_NULL_DATA;
    statement_.ExecuteDirect(call);
    if (resultIndicator_ == SQL_NULL_DATA) throw ODBCException("An application lock call returned no result.");
    return result_;
}
