#include "ReportIngest/Queries/ResultWriting.h"

#include <cstring>

#include "Database/Interface/ODBCStatement.h"
#include "ReportIngest/Queries/DatabaseText.h"
#include "ReportIngest/Queries/ParameterBinding.h"
#include "Sharewell/Base/Exceptions.h"

namespace {

// One prepared statement over the whole list as a row-wise parameter array.
template <typename Row>
ODBCStatement PrepareArrayStatement(SQLHDBC connection, const std::vector<Row>& rows, const std::string& text) {
    ODBCStatement statement(connection);
    SetRowWiseParameterArray(statement, sizeof(Row), rows.size());
    statement.Prepare(text);
    return statement;
}

// Parameters 1 to 7 and 9 of update_questionResults.
void BindPropertyCommon(ODBCStatement& statement, const PropertyResultCommon& common) {
    BindIntegerParameter(statement, 1, &common.SiteID);
    BindIntegerParameter(statement, 2, &common.AnalysisID);
    BindIntegerParameter(statement, 3, &common.PropertyID);
    BindIntegerParameter(statement, 4, &common.ComputerID);
    BindByteParameter(statement, 5, &common.IsFailure);
    BindByteParameter(statement, 6, &common.IsPlural);
    BindIntegerParameter(statement, 7, &common.ResultsCount);
    BindBigIntParameter(statement, 9, &common.ReportNumber);
}

// The procedure answers one count per row of the array, each in a result of
// its own; their sum is the number of rows it changed (the server's row count
// of a function call counts result rows, not the rows it updated).
std::int64_t SumOfResults(ODBCStatement& statement) {
    std::int64_t sum = 0;
    for (;;) {
        SQLINTEGER value = 0;
        SQLLEN indicator = 0;
        while (statement.Fetch()) {
            statement.CheckReturnCode(SQLGetData(statement, 1, SQL_C_SLONG, &value, sizeof value, &indicator));
            if (indicator != SQL_NULL_DATA) sum += value;
        }
        const SQLRETURN code = SQLMoreResults(statement);
        if (code == SQL_NO_DATA) return sum;
        statement.CheckReturnCode(code);
    }
}

constexpr const char* kQuestionResultsCall = "{call update_questionResults(?,?,?,?,?,?,?,?,?)}";

// A contiguous run of short rows as one parameter array.
void WriteShortPropertyArray(SQLHDBC connection, const ShortPropertyResultRow* first, std::size_t count) {
    ODBCStatement statement(connection);
    SetRowWiseParameterArray(statement, sizeof(ShortPropertyResultRow), count);
    statement.Prepare(kQuestionResultsCall);
    BindPropertyCommon(statement, first->Common);
    BindLongTextParameter(statement, 8, first->Text);
    ExecuteOnce(statement);
}

// The driver sends the SMALLINT parameters of an array as integers, which the
// server does not narrow by itself when it picks the function to call.
constexpr const char* kActionResultsCall =
    "{call update_actionResults(?,?,?,?,?::smallint,?::smallint,?::smallint,?::smallint,?)}";
constexpr const char* kNonRelevantActionResultsCall =
    "{call update_nonRelevantActionResults(?,?,?,?,?::smallint,?::smallint,?::smallint,?)}";

// Parameters 1 to 7 of both action procedures.
template <typename Row>
void BindActionCommon(ODBCStatement& statement, const Row& row) {
    BindIntegerParameter(statement, 1, &row.ComputerID);
    BindIntegerParameter(statement, 2, &row.ActionID);
    BindTimestampParameter(statement, 3, &row.StartTime);
    BindTimestampParameter(statement, 4, &row.EndTime);
    BindSmallIntParameter(statement, 5, &row.TryCount);
    BindSmallIntParameter(statement, 6, &row.RetryCount);
    BindSmallIntParameter(statement, 7, &row.LineNumber);
}

}  // namespace

void SetResultText(ShortPropertyResultRow& row, std::string_view text) {
    if (text.size() >= ShortPropertyResultRow::kTextCapacity) throw ConstDataCapacityExceeded();
    row.TextLength = static_cast<std::uint32_t>(text.size());
    std::memcpy(row.Text, text.data(), text.size());
    row.Text[text.size()] = '\0';
}

void WritePatchelResults(SQLHDBC connection, const std::vector<PatchelResultRow>& rows) {
    if (rows.empty()) return;
    ODBCStatement statement = PrepareArrayStatement(connection, rows, "{call update_patchelResults(?,?,?,?,?,?)}");
    const PatchelResultRow& first = rows.front();
    BindIntegerParameter(statement, 1, &first.SiteID);
    BindIntegerParameter(statement, 2, &first.PatchelID);
    BindIntegerParameter(statement, 3, &first.ComputerID);
    BindByteParameter(statement, 4, &first.IsRelevant);
    BindTimestampParameter(statement, 5, &first.ReportTime);
    BindBigIntParameter(statement, 6, &first.ReportNumber);
    ExecuteOnce(statement);
}

void UpdateStalePatchelResults(SQLHDBC connection, const std::set<std::int32_t>& fullRefreshComputers,
                               std::int64_t rowVersionBefore, std::int64_t rowVersionAfter,
                               std::vector<FalsedPatchelResult>& falsed) {
    if (fullRefreshComputers.empty()) return;
    std::vector<StaleRefreshRow> rows;
    rows.reserve(fullRefreshComputers.size());
    for (std::int32_t computerID : fullRefreshComputers) rows.push_back(StaleRefreshRow{computerID, rowVersionBefore});

    ODBCStatement statement =
        PrepareArrayStatement(connection, rows, "{call update_stalePatchelResultsOnFullRefresh(?,?)}");
    BindIntegerParameter(statement, 1, &rows.front().ComputerID);
    BindBigIntParameter(statement, 2, &rows.front().CutOff);
    statement.Execute();
    if (SumOfResults(statement) != 0) {
        ODBCStatement reader(connection);
        reader.Prepare("select SiteID, ID, ComputerID from PATCHELRESULTS WHERE Sequence > ?");
        std::uint64_t after = static_cast<std::uint64_t>(rowVersionAfter);
        BindInputParameter(reader, 1, SQL_C_UBIGINT, SQL_BIGINT, &after);
        reader.Execute();
        FalsedPatchelResult row;
        reader.CheckReturnCode(SQLBindCol(reader, 1, SQL_C_SLONG, &row.SiteID, sizeof row.SiteID, nullptr));
        reader.CheckReturnCode(SQLBindCol(reader, 2, SQL_C_SLONG, &row.PatchelID, sizeof row.PatchelID, nullptr));
        reader.CheckReturnCode(SQLBindCol(reader, 3, SQL_C_SLONG, &row.ComputerID, sizeof row.ComputerID, nullptr));
        while (reader.Fetch()) falsed.push_back(row);
    }
    statement.CloseCursor();
}

void WriteShortPropertyResults(SQLHDBC connection, const std::vector<ShortPropertyResultRow>& rows) {
    if (rows.empty()) return;
    // Rows whose text the database takes as it is go as one array; a row that
    // needs its text converted goes on its own, in list order, so that a later
    // row of the same property still wins.
    std::size_t runStart = 0;
    const auto writeRun = [&](std::size_t end) {
        if (end > runStart) WriteShortPropertyArray(connection, &rows[runStart], end - runStart);
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string_view text(rows[i].Text, strnlen(rows[i].Text, ShortPropertyResultRow::kTextCapacity));
        if (IsDatabaseText(text)) continue;
        writeRun(i);
        LongPropertyResultRow converted;
        converted.Common = rows[i].Common;
        converted.Text = ToDatabaseText(text);
        WriteLongPropertyResults(connection, {converted});
        runStart = i + 1;
    }
    writeRun(rows.size());
}

void WriteLongPropertyResults(SQLHDBC connection, const std::vector<LongPropertyResultRow>& rows) {
    if (rows.empty()) return;
    ODBCStatement statement(connection);
    statement.Prepare(kQuestionResultsCall);
    PropertyResultCommon staging;
    BindPropertyCommon(statement, staging);
    std::string converted;
    for (const LongPropertyResultRow& row : rows) {
        staging = row.Common;
        // std::string keeps a NUL after its last byte.
        const bool asIs = IsDatabaseText(row.Text);
        if (!asIs) converted = ToDatabaseText(row.Text);
        BindLongTextParameter(statement, 8, asIs ? row.Text.c_str() : converted.c_str());
        ExecuteOnce(statement);
    }
}

void WriteActionResults(SQLHDBC connection, const std::vector<ActionResultRow>& rows) {
    if (rows.empty()) return;
    ODBCStatement statement = PrepareArrayStatement(connection, rows, kActionResultsCall);
    BindActionCommon(statement, rows.front());
    BindSmallIntParameter(statement, 8, &rows.front().State);
    BindBigIntParameter(statement, 9, &rows.front().ReportNumber);
    ExecuteOnce(statement);
}

void WriteNonRelevantActionResults(SQLHDBC connection, const std::vector<NonRelevantActionResultRow>& rows) {
    if (rows.empty()) return;
    ODBCStatement statement = PrepareArrayStatement(connection, rows, kNonRelevantActionResultsCall);
    BindActionCommon(statement, rows.front());
    BindBigIntParameter(statement, 8, &rows.front().ReportNumber);
    ExecuteOnce(statement);
}
