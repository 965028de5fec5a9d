#include "Database/Queries/Results/ActionResults.h"

#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/RowVersion/RowVersionColumns.h"

namespace {

void ReadActionResults(ODBCStatement& statement, ActionResultsRowReceiver& receiver) {
    ODBCColumnReader columns(statement);
    ActionResultRow row;
    while (columns.Fetch()) {
        row.ComputerID = columns.Integer();
        row.ActionID = columns.Integer();
        row.TryCount = columns.SmallInteger();
        row.RetryCount = columns.SmallInteger();
        row.LineNumber = columns.SmallInteger();
        row.State = columns.SmallInteger();
        receiver.ReceiveRow(row);
    }
}

void ReadPatchelResults(ODBCStatement& statement, PatchelResultsRowReceiver& receiver) {
    ODBCColumnReader columns(statement);
    PatchelResultRow row;
    while (columns.Fetch()) {
        row.SiteID = columns.Integer();
        row.ID = columns.Integer();
        row.ComputerID = columns.Integer();
        row.IsRelevant = columns.TinyInteger();
        row.FirstBecameRelevant = columns.OptionalTimestamp();
        row.LastBecameRelevant = columns.OptionalTimestamp();
        row.LastBecameNonRelevant = columns.OptionalTimestamp();
        receiver.ReceiveRow(row);
    }
}

// Computer IDs are written in decimal as unsigned; the column is signed.
std::int32_t ComputerColumn(ComputerID computer) { return static_cast<std::int32_t>(computer); }

}  // namespace

ActionResultsRowReceiver::~ActionResultsRowReceiver() = default;
PatchelResultsRowReceiver::~PatchelResultsRowReceiver() = default;

std::uint64_t GetChangedActionResults(SQLHDBC connection, ActionResultsRowReceiver& receiver,
                                      std::uint64_t lastSequence, std::int32_t userID) {
    const std::uint64_t upper = static_cast<std::uint64_t>(GetDatabaseTimestamp(connection));
    ODBCStatement statement(connection);
    ODBCParameters parameters(statement);
    BindRowVersionRange(parameters, RowVersionRangeStart(lastSequence), upper);
    if (userID != 0) {
        parameters.Integer(userID);
        statement.ExecuteDirect("{call fetch_actionresultsAdmin (?, ?, ?)}");
    } else {
        statement.ExecuteDirect("{call fetch_actionresultsMaster (?, ?)}");
    }
    ReadActionResults(statement, receiver);
    return upper;
}

void GetChangedPatchelResults(SQLHDBC connection, PatchelResultsRowReceiver& receiver, std::uint64_t lastSequence,
                              std::uint64_t upperBound) {
    ODBCStatement statement(connection);
    ODBCParameters parameters(statement);
    BindRowVersionRange(parameters, RowVersionRangeStart(lastSequence), upperBound);
    statement.ExecuteDirect("{call fetch_patchelresultsWebReports (?, ?)}");
    ReadPatchelResults(statement, receiver);
}

void GetActionResultsOfComputers(SQLHDBC connection, ActionResultsRowReceiver& receiver, std::uint64_t bound,
                                 const std::set<ComputerID>& computers) {
    for (ComputerID computer : computers) {
        ODBCStatement statement(connection);
        ODBCParameters parameters(statement);
        parameters.UnsignedBigInteger(bound);
        parameters.Integer(ComputerColumn(computer));
        statement.ExecuteDirect(
            "SELECT AR.ComputerID, AR.ActionID, AR.TryCount, AR.RetryCount, \n       AR.LineNumber, AR.State \n"
            "FROM ACTIONRESULTS AR, ACTION_FLAGS A \nWHERE AR.Sequence < ? AND AR.ComputerID = ? \n"
            " AND A.ActionID = AR.ActionID AND A.IsDeleted = 0 \n");
        ReadActionResults(statement, receiver);
    }
}

void GetPatchelResultsOfComputers(SQLHDBC connection, PatchelResultsRowReceiver& receiver, std::uint64_t bound,
                                  const std::set<ComputerID>& computers) {
    for (ComputerID computer : computers) {
        ODBCStatement statement(connection);
        ODBCParameters parameters(statement);
        parameters.UnsignedBigInteger(bound);
        parameters.Integer(ComputerColumn(computer));
        statement.ExecuteDirect(
            "SELECT R.SiteID, R.ID, R.ComputerID, R.IsRelevant\n"
            ", R.FirstBecameRelevant, R.LastBecameRelevant, R.LastBecameNonRelevant\n"
            " FROM PATCHELRESULTS R, SITENAMEMAP M \n WHERE R.Sequence < ? AND R.ComputerID = ? \n"
            "    AND M.SiteID = R.SiteID AND M.IsDeleted = 0 \n");
        ReadPatchelResults(statement, receiver);
    }
}
