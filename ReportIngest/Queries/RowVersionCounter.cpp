#include "ReportIngest/Queries/RowVersionCounter.h"

#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"

std::int64_t ReadRowVersionCounter(SQLHDBC connection) {
    ODBCStatement statement(connection);
    statement.ExecuteDirect("SELECT coalesce(pg_sequence_last_value('rowversion_counter'), 0)");
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) throw NothingReturnedFromQuery();
    return columns.BigInteger();
}
