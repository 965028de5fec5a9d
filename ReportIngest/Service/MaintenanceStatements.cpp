/*
 * Runs the daily upkeep statements on the caller's ODBC connection. UpdateHistoricalCounts does
 * not ask HistoricalCountsDoneToday itself, so the order of the two is the caller's to keep.
 */
#include "ReportIngest/Service/MaintenanceStatements.h"

#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"

bool HistoricalCountsDoneToday(SQLHDBC connection) {
    // Time is UTC; moved by the server's offset from UTC it falls on a local day.
    ODBCStatement statement(connection);
    // With the server two hours ahead of UTC, a row of 23:30 UTC counts for the next local day.
    statement.ExecuteDirect(
        "select CASE WHEN exists (select * from HISTORICAL_COMPUTER_COUNTS where "
        "(Time + (localtimestamp - (now() AT TIME ZONE 'UTC')))::date = current_date) THEN 1 ELSE 0 END");
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) throw NothingReturnedFromQuery();
    const bool done = columns.Integer() != 0;
    // The select has no FROM and gives exactly one row; none or a second one throws.
    if (columns.Fetch()) throw UnexpectedResultsException();
    statement.CloseCursor();
    return done;
}

void UpdateHistoricalCounts(SQLHDBC connection) { ExecuteSQLStatement(connection, "{call update_historical_counts}"); }

void MarkStaleComputersDeleted(SQLHDBC connection, std::uint32_t days) {
    ODBCStatement statement(connection);
    statement.Prepare(
        "update COMPUTERS set IsDeleted = 1 where LastReportTime < (now() AT TIME ZONE 'UTC') - make_interval(days => "
        "?)");
    ODBCParameters parameters(statement);
    // The parameter is signed 32-bit: 4294967295 days is bound as 2147483647, where a plain cast
    // would give -1.
    parameters.Integer(static_cast<std::int32_t>(days > 0x7fffffffu ? 0x7fffffffu : days));
    statement.Execute();
    statement.CloseCursor();
}
