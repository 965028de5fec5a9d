#include "Database/Queries/Results/ActionResults.h"

#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/RowVersion/RowVersionColumns.h"
#include "Sharewell/Log/IgnoredFailure.h"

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

// The number of rows read.
std::uint64_t ReadPatchelResults(ODBCStatement& statement, PatchelResultsRowReceiver& receiver) {
    ODBCColumnReader columns(statement);
    PatchelResultRow row;
    std::uint64_t count = 0;
    while (columns.Fetch()) {
        ++count;
        row.SiteID = columns.Integer();
        row.ID = columns.Integer();
        row.ComputerID = columns.Integer();
        row.IsRelevant = columns.TinyInteger();
        row.FirstBecameRelevant = columns.OptionalTimestamp();
        row.LastBecameRelevant = columns.OptionalTimestamp();
        row.LastBecameNonRelevant = columns.OptionalTimestamp();
        receiver.ReceiveRow(row);
    }
    return count;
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

namespace {

// The cursor a changed-result read walks; closed however the read ends (a
// lost connection takes it with it).
class PatchelResultCursor {
public:
    PatchelResultCursor(SQLHDBC connection, std::uint64_t start, std::uint64_t end) : connection_(connection) {
        // The bounds are row version numbers of ours, written as numbers. A
        // held cursor stands outside a transaction: its rows are kept by the
        // server from this one reading.
        ODBCStatement declare(connection_);
        declare.ExecuteDirect(
            "DECLARE vnt_changed_patchel_results CURSOR WITH HOLD FOR "
            "SELECT * FROM fetch_patchelresultsWebReports(" +
            std::to_string(start) + ", " + std::to_string(end) + ")");
    }
    PatchelResultCursor(const PatchelResultCursor&) = delete;
    PatchelResultCursor& operator=(const PatchelResultCursor&) = delete;
    ~PatchelResultCursor() {
        try {
            ODBCStatement close(connection_);
            close.ExecuteDirect("CLOSE vnt_changed_patchel_results");
        } catch (...) {
            LogIgnoredFailure("Could not close the cursor of changed Patchel results");
        }
    }

    // The next rows, at most so many; the number read.
    std::uint64_t ReadPart(PatchelResultsRowReceiver& receiver, std::uint64_t rows) {
        ODBCStatement fetch(connection_);
        fetch.ExecuteDirect("FETCH FORWARD " + std::to_string(rows) + " FROM vnt_changed_patchel_results");
        return ReadPatchelResults(fetch, receiver);
    }

private:
    SQLHDBC connection_;
};

}  // namespace

void GetChangedPatchelResults(SQLHDBC connection, PatchelResultsRowReceiver& receiver, std::uint64_t lastSequence,
                              std::uint64_t upperBound, std::uint64_t partRows) {
    // Through a cursor, a part at a time: the driver holds a statement's
    // whole answer in memory before the first row is read, which for a first
    // load of millions of results was gigabytes.
    PatchelResultCursor cursor(connection, RowVersionRangeStart(lastSequence), upperBound);
    while (cursor.ReadPart(receiver, partRows) == partRows) {}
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
