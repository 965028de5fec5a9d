#include "ReportIngest/Service/MaintenanceStatements.h"

#include <sqlext.h>

#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCStatement.h"

std::int64_t LoadReportNumbers(SQLHDBC connection, ReportNumberMap& map, std::int64_t lastRowVersion) {
    SQLBIGINT to = GetDatabaseTimestamp(connection);
    SQLBIGINT from = lastRowVersion == 0 ? 0 : lastRowVersion + 1;
    ODBCStatement statement(connection);
    statement.CheckReturnCode(
        SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &from, 0, nullptr));
    statement.CheckReturnCode(
        SQLBindParameter(statement, 2, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &to, 0, nullptr));
    statement.ExecuteDirect("select ComputerID, ReportNumber from COMPUTERS where Sequence between ? and ?");
    SQLINTEGER computerID = 0;
    SQLBIGINT reportNumber = 0;
    SQLLEN lengths[2] = {};
    statement.CheckReturnCode(SQLBindCol(statement, 1, SQL_C_SLONG, &computerID, 0, &lengths[0]));
    statement.CheckReturnCode(SQLBindCol(statement, 2, SQL_C_SBIGINT, &reportNumber, 0, &lengths[1]));
    while (statement.Fetch()) {
        MergeReportNumber(map, static_cast<std::uint32_t>(computerID),
                          static_cast<std::uint32_t>(static_cast<std::uint64_t>(reportNumber) & 0xffffffffu));
    }
    statement.CloseCursor();
    return to;
}

bool HistoricalCountsDoneToday(SQLHDBC connection) {
    // Time is UTC; moved by the server's offset from UTC it falls on a local day.
    ODBCStatement statement(connection);
    statement.ExecuteDirect(
        "select CASE WHEN exists (select * from HISTORICAL_COMPUTER_COUNTS where "
        "(Time + (localtimestamp - (now() AT TIME ZONE 'UTC')))::date = current_date) THEN 1 ELSE 0 END");
    SQLINTEGER value = 0;
    SQLLEN length = 0;
    statement.CheckReturnCode(SQLBindCol(statement, 1, SQL_C_SLONG, &value, 0, &length));
    if (!statement.Fetch()) throw NothingReturnedFromQuery();
    const bool done = value != 0;
    if (statement.Fetch()) throw UnexpectedResultsException();
    statement.CloseCursor();
    return done;
}

void UpdateHistoricalCounts(SQLHDBC connection) { ExecuteSQLStatement(connection, "{call update_historical_counts}"); }

void MarkStaleComputersDeleted(SQLHDBC connection, std::uint32_t days) {
    ODBCStatement statement(connection);
    statement.Prepare(
        "update COMPUTERS set IsDeleted = 1 where LastReportTime < (now() AT TIME ZONE 'UTC') - make_interval(days => "
        "?)");
    SQLINTEGER value = static_cast<SQLINTEGER>(days > 0x7fffffffu ? 0x7fffffffu : days);
    statement.CheckReturnCode(
        SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &value, 0, nullptr));
    statement.Execute();
    statement.CloseCursor();
}
