/*
 * Streams rows from ODBC result sets into receivers supplied by the caller, choosing them by
 * row-version range or by computer. The action-result range read takes its own upper mark and
 * returns it as the starting point of the next call; the Patchel range reads get their mark from
 * the caller and walk a server-side cursor in parts until a short part ends the loop. The
 * per-computer reads run one plain query for each computer and share the row loops with the range
 * reads. Reading times as seconds replaces the field-by-field reader with arrays that the driver
 * fills a block at a time.
 */
#include "Database/Queries/Results/ActionResults.h"

#include <array>
#include <memory>
#include <string>

#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Queries/Results/ActionResultsInternal.h"
#include "Database/RowVersion/RowVersionColumns.h"
#include "Sharewell/Log/IgnoredFailure.h"

namespace {

// Takes the columns strictly left to right, so both stored procedures and the query by computer
// must give the same six columns in this order. A column added or moved in one of them would shift
// the values without a type error.
void ReadActionResults(ODBCStatement& statement, ActionResultsRowReceiver& receiver) {
    ODBCColumnReader columns(statement);
    // One row object is refilled for each fetch, so a receiver that kept the reference would see
    // it change with the next row.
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
    // The count is how the part loop learns that the cursor has run out.
    std::uint64_t count = 0;
    while (columns.Fetch()) {
        ++count;
        row.SiteID = columns.Integer();
        row.ID = columns.Integer();
        row.ComputerID = columns.Integer();
        row.IsRelevant = columns.TinyInteger();
        // A NULL time stays distinct from a real one here, while the block read turns it into 0.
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
    // Read before the query so that the range has a fixed end, which is also the value handed
    // back.
    const std::uint64_t upper = static_cast<std::uint64_t>(GetDatabaseTimestamp(connection));
    ODBCStatement statement(connection);
    ODBCParameters parameters(statement);
    BindRowVersionRange(parameters, RowVersionRangeStart(lastSequence), upper);
    // The procedure for user 0 has no user parameter; the other takes the user as its third, bound
    // after the two ends of the range.
    if (userID != 0) {
        parameters.Integer(userID);
        statement.ExecuteDirect("{call fetch_actionresultsAdmin (?, ?, ?)}");
    } else {
        statement.ExecuteDirect("{call fetch_actionresultsMaster (?, ?)}");
    }
    ReadActionResults(statement, receiver);
    // Reached only after the last row was delivered. If the query or the receiver throws, the
    // caller gets no new mark and can repeat the range from its old one.
    return upper;
}

namespace {

// The cursor a changed-result read walks; closed however the read ends (a
// lost connection takes it with it).
class PatchelResultCursor {
public:
    // The bounds are row version numbers of ours, written as numbers. A held
    // cursor stands outside a transaction: its rows are kept by the server
    // from this one reading.
    PatchelResultCursor(SQLHDBC connection, const std::string& columns, std::uint64_t start, std::uint64_t end)
        : connection_(connection) {
        // The cursor name is fixed, so a connection can have only one of these open at a time; a
        // second DECLARE would fail on the name. If this one fails, the object was never built and
        // no CLOSE is tried.
        ODBCStatement declare(connection_);
        declare.ExecuteDirect("DECLARE vnt_changed_patchel_results CURSOR WITH HOLD FOR SELECT " + columns +
                              " FROM fetch_patchelresultsWebReports(" + std::to_string(start) + ", " +
                              std::to_string(end) + ")");
    }
    // A copy would close the same named cursor a second time.
    PatchelResultCursor(const PatchelResultCursor&) = delete;
    PatchelResultCursor& operator=(const PatchelResultCursor&) = delete;
    ~PatchelResultCursor() {
        // An exception leaving a destructor would end the process, so a failed close is logged and
        // dropped.
        try {
            ODBCStatement close(connection_);
            // WITH HOLD keeps the cursor past the end of a transaction, so without this its rows
            // and its name would stay taken until the session ends.
            close.ExecuteDirect("CLOSE vnt_changed_patchel_results");
        } catch (...) {
            LogIgnoredFailure("Could not close the cursor of changed Patchel results");
        }
    }

    // The statement that fetches the next rows, at most so many.
    ODBCStatement FetchPart(std::uint64_t rows) const {
        // Each FETCH FORWARD moves the server's position, so repeated calls continue where the
        // last one stopped, although the method is const.
        ODBCStatement fetch(connection_);
        fetch.ExecuteDirect("FETCH FORWARD " + std::to_string(rows) + " FROM vnt_changed_patchel_results");
        return fetch;
    }
    // The same with its columns bound first (block fetches).
    template <typename Bind>
    ODBCStatement FetchPart(std::uint64_t rows, Bind&& bind) const {
        ODBCStatement fetch(connection_);
        // The array attributes and column buffers must be in place by the first SQLFetch, or it
        // would not fill a block.
        bind(fetch);
        fetch.ExecuteDirect("FETCH FORWARD " + std::to_string(rows) + " FROM vnt_changed_patchel_results");
        return fetch;
    }

private:
    // Borrowed, not owned; the connection must outlive the cursor because the destructor still
    // uses it.
    SQLHDBC connection_;
};

// A block of rows at a time, into arrays bound column by column.
class PatchelResultSecondsBlock {
public:
    // Independent of the part size: a full part of 250000 rows takes 122 full blocks and a last
    // one of 144 rows.
    static constexpr std::size_t kRows = 2048;

    // Gives the driver pointers into this object, so it must stay at the same address until the
    // statement has been read.
    void Bind(ODBCStatement& statement) {
        statement.CheckReturnCode(
            SQLSetStmtAttr(statement, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0));
        statement.CheckReturnCode(
            SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kRows), 0));
        statement.CheckReturnCode(SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0));
        // ODBC counts columns from 1, the arrays from 0. All columns are asked for as 64-bit
        // integers, whatever their size on the server, so one array type serves them all.
        for (SQLUSMALLINT column = 0; column < kColumns; ++column)
            statement.CheckReturnCode(SQLBindCol(statement, static_cast<SQLUSMALLINT>(column + 1), SQL_C_SBIGINT,
                                                 values_[column].data(), sizeof(SQLBIGINT),
                                                 indicators_[column].data()));
    }

    // The rows of the statement's answer, block by block; the number read.
    std::uint64_t Read(ODBCStatement& statement, PatchelResultSecondsReceiver& receiver) {
        std::uint64_t count = 0;
        for (;;) {
            const SQLRETURN code = SQLFetch(statement);
            // The normal end of the answer, so it is taken out before the code is checked for
            // errors.
            if (code == SQL_NO_DATA) break;
            statement.CheckReturnCode(code);
            // The last block may be short; entries past the fetched count are left over from an
            // earlier one.
            for (std::size_t row = 0; row < fetched_; ++row) {
                PatchelResultSecondsRow& out = rows_[row];
                out.SiteID = static_cast<std::int32_t>(Value(0, row));
                out.ID = static_cast<std::int32_t>(Value(1, row));
                out.ComputerID = static_cast<std::int32_t>(Value(2, row));
                out.IsRelevant = Value(3, row) != 0 ? 1 : 0;
                out.FirstBecameRelevant = Value(4, row);
                out.LastBecameRelevant = Value(5, row);
                out.LastBecameNonRelevant = Value(6, row);
            }
            // The same array is refilled by the next block, so the pointer is good only during
            // this call.
            receiver.ReceiveRows(rows_.data(), fetched_);
            count += fetched_;
        }
        return count;
    }

private:
    static constexpr SQLUSMALLINT kColumns = 7;
    // NULL reads as 0.
    std::int64_t Value(std::size_t column, std::size_t row) const {
        // For a NULL the driver sets only the indicator and leaves the value as it was, possibly
        // from an earlier block.
        return indicators_[column][row] == SQL_NULL_DATA ? 0 : values_[column][row];
    }

    SQLULEN fetched_ = 0;
    std::array<std::array<SQLBIGINT, kRows>, kColumns> values_{};
    std::array<std::array<SQLLEN, kRows>, kColumns> indicators_{};
    std::array<PatchelResultSecondsRow, kRows> rows_{};
};

}  // namespace

void GetChangedPatchelResults(SQLHDBC connection, PatchelResultsRowReceiver& receiver, std::uint64_t lastSequence,
                              std::uint64_t upperBound, std::uint64_t partRows) {
    // Through a cursor, a part at a time: the driver holds a statement's
    // whole answer in memory before the first row is read, which for a first
    // load of millions of results was gigabytes.
    const PatchelResultCursor cursor(connection, "*", RowVersionRangeStart(lastSequence), upperBound);
    // A part shorter than asked for is the last. Four rows in parts of 3 take two fetches (3, 1);
    // in parts of 2 they take three (2, 2, 0). The part size must be above 0, since no count is
    // below that and the loop would not end.
    for (;;) {
        ODBCStatement part = cursor.FetchPart(partRows);
        if (ReadPatchelResults(part, receiver) < partRows) break;
    }
}

PatchelResultSecondsReceiver::~PatchelResultSecondsReceiver() = default;

void GetChangedPatchelResultSeconds(SQLHDBC connection, PatchelResultSecondsReceiver& receiver,
                                    std::uint64_t lastSequence, std::uint64_t upperBound, std::uint64_t partRows) {
    // The server turns the times into seconds (taken as UTC), so every
    // column is a number the block fetch binds.
    const PatchelResultCursor cursor(
        connection,
        "SiteID, ID, ComputerID, IsRelevant, floor(extract(epoch from FirstBecameRelevant))::bigint, "
        "floor(extract(epoch from LastBecameRelevant))::bigint, floor(extract(epoch from "
        "LastBecameNonRelevant))::bigint",
        RowVersionRangeStart(lastSequence), upperBound);
    // The arrays come to about 300 KB on a 64-bit build, so they live on the heap, and the one
    // block serves all parts.
    auto block = std::make_unique<PatchelResultSecondsBlock>();
    for (;;) {
        // Each part is a new statement, so the columns are bound again each time, to the same
        // arrays.
        ODBCStatement part = cursor.FetchPart(partRows, [&](ODBCStatement& statement) { block->Bind(statement); });
        if (block->Read(part, receiver) < partRows) break;
    }
}

void GetActionResultsOfComputers(SQLHDBC connection, ActionResultsRowReceiver& receiver, std::uint64_t bound,
                                 const std::set<ComputerID>& computers) {
    // COMPUTERS is not consulted, so a deleted computer in the set still gives its rows. An empty
    // set runs no query.
    for (ComputerID computer : computers) {
        ODBCStatement statement(connection);
        ODBCParameters parameters(statement);
        // The bound itself is excluded; a caller that wants rows up to and including a mark passes
        // the mark plus one.
        parameters.UnsignedBigInteger(bound);
        parameters.Integer(ComputerColumn(computer));
        // The inner join drops actions without a flags row, which the range read keeps.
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
        // The count is not needed, as this query gives its whole answer at once.
        ReadPatchelResults(statement, receiver);
    }
}
