#pragma once
// One statement on the reporting database with its bound parameters. Its
// text (with the "?" markers, never the values) goes to the "debug" log when
// it is made; the caller binds the parameters in order, then runs it. Made
// and ended under a lease of a connection (ReportingConnections.h): it runs
// the connection's prepared statement of that text when there is one free,
// and gives it back when it ends.

#include <initializer_list>
#include <string>
#include <string_view>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"

class WebReportsODBCDatabase;

class ReportingConnections;

struct ReportingStatement {
    ReportingStatement(WebReportsODBCDatabase& database, std::string text);
    ReportingStatement(const ReportingStatement&) = delete;
    ReportingStatement& operator=(const ReportingStatement&) = delete;
    ~ReportingStatement();
    void Execute();

    std::string sql;
    ReportingConnections& connections;
    bool prepared = false;
    bool failed = false;
    ODBCStatement statement;
    ODBCParameters parameters;
};

// Runs a statement whose parameters are all page texts, bound in order.
void RunWithTexts(WebReportsODBCDatabase& database, const std::string& sql,
                  std::initializer_list<std::string_view> texts);
