#include "ReportIngest/Queries/ReportNumberLookup.h"

#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"

std::int64_t LoadReportNumbers(SQLHDBC connection, ReportNumberMap& map, std::int64_t lastRowVersion) {
    const std::int64_t to = GetDatabaseTimestamp(connection);
    const std::int64_t from = lastRowVersion == 0 ? 0 : lastRowVersion + 1;
    ODBCStatement statement(connection);
    ODBCParameters parameters(statement);
    parameters.BigInteger(from);
    parameters.BigInteger(to);
    statement.ExecuteDirect("select ComputerID, ReportNumber from COMPUTERS where Sequence between ? and ?");
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        const auto computerID = static_cast<std::uint32_t>(columns.Integer());
        const auto reportNumber = static_cast<std::uint64_t>(columns.BigInteger());
        MergeReportNumber(map, computerID, static_cast<std::uint32_t>(reportNumber & 0xffffffffu));
    }
    statement.CloseCursor();
    return to;
}
