#pragma once
// One statement on the reporting database with its bound parameters. Its
// text (with the "?" markers, never the values) goes to the "debug" log when
// it is made; the caller binds the parameters in order, then runs it.

#include <initializer_list>
#include <string>
#include <string_view>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"

class WebReportsODBCDatabase;

struct ReportingStatement {
    ReportingStatement(WebReportsODBCDatabase& database, std::string text);
    void Execute() { statement.ExecuteDirect(sql); }

    std::string sql;
    ODBCStatement statement;
    ODBCParameters parameters;
};

// Runs a statement whose parameters are all page texts, bound in order.
void RunWithTexts(WebReportsODBCDatabase& database, const std::string& sql,
                  std::initializer_list<std::string_view> texts);
