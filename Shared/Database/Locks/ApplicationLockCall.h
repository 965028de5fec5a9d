#pragma once
// One call of sp_getapplock or sp_releaseapplock through ODBC: parameter 1 is
// the function's result (an output INTEGER), the others are bound in the
// order added. Each caller keeps its own call text.

#include <sql.h>

#include <cstdint>
#include <optional>
#include <string>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"

class ApplicationLockCall {
public:
    explicit ApplicationLockCall(SQLHDBC connection);
    ApplicationLockCall(const ApplicationLockCall&) = delete;
    ApplicationLockCall& operator=(const ApplicationLockCall&) = delete;

    // Character data, SQL type VARCHAR of the size given, zero-terminated. A
    // longer text is sent whole: the function refuses names over 255
    // characters rather than having them cut to a name that means another lock.
    void AddText(const std::string& text, SQLULEN columnSize);
    // A signed 32-bit number (INTEGER); none is NULL.
    void AddInteger(std::optional<int> value);

    // Executes the call text directly and returns the result. A call that
    // gives no result throws ODBCException.
    int Execute(const std::string& call);

private:
    ODBCStatement statement_;
    ODBCParameters parameters_;
    std::int32_t result_ = 0;
    SQLLEN resultIndicator_ = SQL_NULL_DATA;
};
