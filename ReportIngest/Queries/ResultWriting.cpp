#include "ReportIngest/Queries/ResultWriting.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "Database/Interface/ArrayParameters.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "ReportIngest/Queries/DatabaseText.h"
#include "Sharewell/Base/Exceptions.h"

namespace {

// The function answers the number of rows it changed as its result (the
// server's row count of a function call counts result rows, not the rows it
// updated); the results are added up in case the driver splits them.
std::int64_t SumOfResults(ODBCStatement& statement) {
    std::int64_t sum = 0;
    ODBCColumnReader columns(statement);
    do {
        while (columns.Fetch()) sum += columns.OptionalInteger().value_or(0);
    } while (statement.MoreResults());
    return sum;
}

// The result lists go to the set-based functions, one call per list (per
// chunk of a very long list), each column as one array parameter.
constexpr const char* kPatchelResultsCall =
    "{call update_patchelResultsArray(?::integer[],?::integer[],?::integer[],?::smallint[],?::timestamp[],"
    "?::bigint[])}";
constexpr const char* kQuestionResultsCall =
    "{call update_questionResultsArray(?::integer[],?::integer[],?::integer[],?::integer[],?::smallint[],"
    "?::smallint[],?::integer[],?::text[],?::bigint[])}";
constexpr const char* kActionResultsCall =
    "{call update_actionResultsArray(?::integer[],?::integer[],?::timestamp[],?::timestamp[],?::smallint[],"
    "?::smallint[],?::smallint[],?::smallint[],?::bigint[])}";
constexpr const char* kNonRelevantActionResultsCall =
    "{call update_nonRelevantActionResultsArray(?::integer[],?::integer[],?::timestamp[],?::timestamp[],"
    "?::smallint[],?::smallint[],?::smallint[],?::bigint[])}";

// Adds one property result; a text the database would refuse is converted
// (DatabaseText.h) first.
void AddPropertyResult(ArrayCall& call, const PropertyResultCommon& common, std::string_view text,
                       std::string& converted) {
    call.Column(0).AddInteger(common.SiteID);
    call.Column(1).AddInteger(common.AnalysisID);
    call.Column(2).AddInteger(common.PropertyID);
    call.Column(3).AddInteger(common.ComputerID);
    call.Column(4).AddInteger(common.IsFailure);
    call.Column(5).AddInteger(common.IsPlural);
    call.Column(6).AddInteger(common.ResultsCount);
    if (IsDatabaseText(text)) {
        call.Column(7).AddText(text);
    } else {
        converted = ToDatabaseText(text);
        call.Column(7).AddText(converted);
    }
    call.Column(8).AddInteger(common.ReportNumber);
    call.EndRow();
}

// Columns 1 to 7 of both action calls.
template <typename Row>
void AddActionCommon(ArrayCall& call, const Row& row) {
    call.Column(0).AddInteger(row.ComputerID);
    call.Column(1).AddInteger(row.ActionID);
    call.Column(2).AddTimestamp(row.StartTime);
    call.Column(3).AddTimestamp(row.EndTime);
    call.Column(4).AddInteger(row.TryCount);
    call.Column(5).AddInteger(row.RetryCount);
    call.Column(6).AddInteger(row.LineNumber);
}

}  // namespace
void SetResultText(ShortPropertyResultRow& row, std::string_view text) {
    if (text.size() >= ShortPropertyResultRow::kTextCapacity) throw ConstDataCapacityExceeded();
    row.TextLength = static_cast<std::uint32_t>(text.size());
    std::memcpy(row.Text, text.data(), text.size());
    row.Text[text.size()] = '\0';
}

void WritePatchelResults(SQLHDBC connection, const std::vector<ReportedPatchelResultRow>& rows) {
    ArrayCall call(connection, kPatchelResultsCall, 6);
    for (const ReportedPatchelResultRow& row : rows) {
        call.Column(0).AddInteger(row.SiteID);
        call.Column(1).AddInteger(row.PatchelID);
        call.Column(2).AddInteger(row.ComputerID);
        call.Column(3).AddInteger(row.IsRelevant);
        call.Column(4).AddTimestamp(row.ReportTime);
        call.Column(5).AddInteger(row.ReportNumber);
        call.EndRow();
    }
    call.Flush();
}

void UpdateStalePatchelResults(SQLHDBC connection, const std::set<std::int32_t>& fullRefreshComputers,
                               std::int64_t rowVersionBefore, std::int64_t rowVersionAfter,
                               std::vector<FalsedPatchelResult>& falsed) {
    if (fullRefreshComputers.empty()) return;
    // One call for all computers (update_stalePatchelResultsOnFullRefresh
    // per computer gives the same rows).
    ArrayLiteral computers;
    for (std::int32_t computerID : fullRefreshComputers) computers.AddInteger(computerID);
    ODBCStatement statement(connection);
    statement.Prepare("{call update_stalePatchelResultsOnFullRefreshArray(?::integer[],?)}");
    ODBCParameters parameters(statement);
    parameters.Array(computers);
    parameters.BigInteger(rowVersionBefore);
    statement.Execute();
    if (SumOfResults(statement) != 0) {
        ODBCStatement reader(connection);
        reader.Prepare("select SiteID, ID, ComputerID from PATCHELRESULTS WHERE Sequence > ?");
        ODBCParameters after(reader);
        after.UnsignedBigInteger(static_cast<std::uint64_t>(rowVersionAfter));
        reader.Execute();
        ODBCColumnReader columns(reader);
        while (columns.Fetch()) {
            FalsedPatchelResult row;
            row.SiteID = columns.Integer();
            row.PatchelID = columns.Integer();
            row.ComputerID = columns.Integer();
            falsed.push_back(row);
        }
    }
    statement.CloseCursor();
}

namespace {

// Writes property results in rounds: round k holds the (k+1)-th row of every
// key, in list order. Rows of one round have distinct keys, so the function
// writes each round set-based, and a later row of a key still follows the
// earlier one, as when the rows were written one after another.
template <typename Row, typename TextOf>
void WritePropertyRounds(SQLHDBC connection, const std::vector<Row>& rows, TextOf textOf) {
    std::vector<std::uint32_t> round(rows.size(), 0);
    std::uint32_t lastRound = 0;
    std::map<std::array<std::int32_t, 4>, std::uint32_t> occurrences;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PropertyResultCommon& c = rows[i].Common;
        const std::array<std::int32_t, 4> key{c.SiteID, c.AnalysisID, c.PropertyID, c.ComputerID};
        round[i] = occurrences[key]++;
        lastRound = std::max(lastRound, round[i]);
    }
    std::string converted;
    for (std::uint32_t k = 0; k <= lastRound; ++k) {
        ArrayCall call(connection, kQuestionResultsCall, 9);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (round[i] == k) AddPropertyResult(call, rows[i].Common, textOf(rows[i]), converted);
        }
        call.Flush();
    }
}

}  // namespace

void WriteShortPropertyResults(SQLHDBC connection, const std::vector<ShortPropertyResultRow>& rows) {
    WritePropertyRounds(connection, rows, [](const ShortPropertyResultRow& row) {
        return std::string_view(row.Text, strnlen(row.Text, ShortPropertyResultRow::kTextCapacity));
    });
}

void WriteLongPropertyResults(SQLHDBC connection, const std::vector<LongPropertyResultRow>& rows) {
    // std::string keeps a NUL after its last byte; a NUL inside ends the text
    // as it did for a NUL-terminated parameter.
    WritePropertyRounds(connection, rows,
                        [](const LongPropertyResultRow& row) { return std::string_view(row.Text.c_str()); });
}

void WriteActionResults(SQLHDBC connection, const std::vector<ReportedActionResultRow>& rows) {
    ArrayCall call(connection, kActionResultsCall, 9);
    for (const ReportedActionResultRow& row : rows) {
        AddActionCommon(call, row);
        call.Column(7).AddInteger(row.State);
        call.Column(8).AddInteger(row.ReportNumber);
        call.EndRow();
    }
    call.Flush();
}

void WriteNonRelevantActionResults(SQLHDBC connection, const std::vector<NonRelevantActionResultRow>& rows) {
    ArrayCall call(connection, kNonRelevantActionResultsCall, 8);
    for (const NonRelevantActionResultRow& row : rows) {
        AddActionCommon(call, row);
        call.Column(7).AddInteger(row.ReportNumber);
        call.EndRow();
    }
    call.Flush();
}
