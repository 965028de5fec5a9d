#include "ReportIngest/Queries/RowVersionCounter.h"

#include <sqlext.h>

#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/ODBCStatement.h"

std::int64_t ReadRowVersionCounter(SQLHDBC connection) {
    ODBCStatement statement(connection);
    statement.ExecuteDirect("SELECT coalesce(pg_sequence_last_value('rowversion_counter'), 0)");
    SQLBIGINT value = 0;
    statement.CheckReturnCode(SQLBindCol(statement, 1, SQL_C_SBIGINT, &value, sizeof value, nullptr));
    if (!statement.Fetch()) throw NothingReturnedFromQuery();
    return value;
}
