/*
 * Binds the result and then the arguments to one statement, and executes the caller's text with
 * them.
 */
#include "Database/Locks/ApplicationLockCall.h"

#include "Database/Interface/ODBCErrors.h"

ApplicationLockCall::ApplicationLockCall(SQLHDBC connection) : statement_(connection), parameters_(statement_) {
    // Bound first, because parameters are numbered in the order of binding and the result must be
    // number 1.
    parameters_.BindIntegerResult(result_, resultIndicator_);
}

void ApplicationLockCall::AddText(const std::string& text, SQLULEN columnSize) {
    // Up to a NUL, as a zero-terminated text is sent.
    parameters_.Text(std::string_view(text.c_str()), columnSize);
}

void ApplicationLockCall::AddInteger(std::optional<int> value) { parameters_.Integer(value); }

int ApplicationLockCall::Execute(const std::string& call) {
    // Reset so that the result of an earlier execution cannot pass for this one's.
    resultIndicator_ = SQL_NULL_DATA;
    statement_.ExecuteDirect(call);
    if (resultIndicator_ == SQL_NULL_DATA) throw ODBCException("An application lock call returned no result.");
    return result_;
}
