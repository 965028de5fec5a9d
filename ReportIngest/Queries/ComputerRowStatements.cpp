#include "ReportIngest/Queries/ComputerRowStatements.h"

#include "Database/Interface/ArrayParameters.h"
#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/RowVersion/RowVersionColumns.h"
#include "ReportIngest/Queries/ComputerRowStatementsInternal.h"
#include "ReportIngest/Queries/RowVersionCounter.h"

void ExecuteIDPairArray(SQLHDBC connection, const std::string& statementText, const std::vector<IDPairRow>& rows) {
    if (rows.empty()) return;
    ODBCStatement statement(connection);
    ODBCParameterBinder parameters(statement);
    parameters.SetRowWiseArray(sizeof(IDPairRow), rows.size());
    statement.Prepare(statementText);
    parameters.BindInteger(rows.front().First);
    parameters.BindInteger(rows.front().Second);
    statement.ExecuteAndCloseCursor();
}

void ExecuteRelayFlagArray(SQLHDBC connection, const std::string& statementText,
                           const std::vector<RelayFlagRow>& rows) {
    if (rows.empty()) return;
    ODBCStatement statement(connection);
    ODBCParameterBinder parameters(statement);
    parameters.SetRowWiseArray(sizeof(RelayFlagRow), rows.size());
    statement.Prepare(statementText);
    parameters.BindTinyInteger(rows.front().IsRelay);
    parameters.BindInteger(rows.front().ComputerID);
    statement.ExecuteAndCloseCursor();
}

void UpdateComputers(SQLHDBC connection, const std::vector<ReportedComputerRow>& rows) {
    ArrayCall call(connection, "{call update_computersArray(?::integer[],?::timestamp[],?::bigint[])}", 3);
    for (const ReportedComputerRow& row : rows) {
        call.Column(0).AddInteger(row.ComputerID);
        call.Column(1).AddTimestamp(row.LastReportTime);
        call.Column(2).AddInteger(row.ReportNumber);
        call.EndRow();
    }
    call.Flush();
}

void UpdateRelayFlags(SQLHDBC connection, const std::vector<std::pair<std::int32_t, std::uint8_t>>& flags) {
    // One UPDATE over the whole list; of flags repeated for a computer the
    // last one counts, as when the rows were written one after another.
    std::map<std::int32_t, std::uint8_t> last;
    for (const auto& [computerID, flag] : flags) last[computerID] = static_cast<std::uint8_t>(flag != 0 ? 1 : 0);
    ArrayCall call(connection,
                   "update COMPUTERS c set IsRelay = u.flag \n"
                   "from unnest(?::integer[], ?::smallint[]) as u(id, flag) \n"
                   "where c.ComputerID = u.id \n",
                   2);
    for (const auto& [computerID, flag] : last) {
        call.Column(0).AddInteger(computerID);
        call.Column(1).AddInteger(flag);
        call.EndRow();
    }
    call.Flush();
}

void UpdateComputerAdministrators(SQLHDBC connection, const ComputerAdministrators& administrators) {
    if (administrators.empty()) return;
    // Every row written below gets a row version above this one; older rows
    // of the listed computers are the ones to switch off.
    const std::int64_t before = ReadRowVersionCounter(connection);

    ArrayCall pairs(connection, "{call update_computerAdministratorsArray(?::integer[],?::integer[])}", 2);
    ArrayLiteral computers;
    for (const auto& [computerID, userIDs] : administrators) {
        computers.AddInteger(computerID);
        for (std::int32_t userID : userIDs) {
            pairs.Column(0).AddInteger(computerID);
            pairs.Column(1).AddInteger(userID);
            pairs.EndRow();
        }
    }
    pairs.Flush();

    ODBCStatement statement(connection);
    statement.Prepare(
        "update COMPUTER_ADMINISTRATORS \n"
        "set IsAdministerable = 0 \n"
        "where ComputerID = any(?::integer[]) \n"
        "and Sequence < ? \n");
    ODBCParameters parameters(statement);
    parameters.Array(computers);
    parameters.BigInteger(before);
    statement.ExecuteAndCloseCursor();
}

void GetSelectedGroupActions(SQLHDBC connection, std::set<std::int32_t>& actions, std::int64_t& lastRowVersion) {
    const auto upper = static_cast<std::uint64_t>(GetDatabaseTimestamp(connection));
    const std::uint64_t lower = RowVersionRangeStart(static_cast<std::uint64_t>(lastRowVersion));
    ODBCStatement statement(connection);
    ODBCParameters parameters(statement);
    BindRowVersionRange(parameters, lower, upper);
    statement.ExecuteDirect(
        "select\tP.ID \n"
        "from ACTION_DEFS P \n"
        "where octet_length( fn_ExtractField( 'SelectedGroups', 0, P.Fields )) > 0 \n"
        "  and P.Sequence BETWEEN ? and ? \n");
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) actions.insert(columns.Integer());
    lastRowVersion = static_cast<std::int64_t>(upper);
}
