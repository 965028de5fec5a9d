#pragma once
// Writing the results of a batch of reports: Patchel results, property
// results and action results, each list as one call of a set-based function
// (the update_*Array functions of the schema, columns as array parameters,
// ArrayParameters.h) that writes the same rows as the per-row function
// called for each row in list order. Times are
// UTC. Every statement returns at once, without touching the database, for
// an empty list; ODBC failures propagate (the rest of that list is lost).

#include <sql.h>
#include <sqltypes.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ReportIngest/Queries/RowVersionCounter.h"

// Report numbers are unsigned 32-bit values on the wire; the rows carry them
// at 64 bits so that numbers above 2^31 - 1 reach the BIGINT columns
// unchanged.
struct ReportedPatchelResultRow {
    std::int32_t SiteID = 0;
    std::int32_t PatchelID = 0;
    std::int32_t ComputerID = 0;
    std::uint8_t IsRelevant = 0;
    TIMESTAMP_STRUCT ReportTime{};
    std::int64_t ReportNumber = 0;
};

struct PropertyResultCommon {
    std::int32_t SiteID = 0;
    std::int32_t AnalysisID = 0;
    std::int32_t PropertyID = 0;
    std::int32_t ComputerID = 0;
    std::uint8_t IsFailure = 0;
    std::uint8_t IsPlural = 0;
    std::int32_t ResultsCount = 0;
    std::int64_t ReportNumber = 0;
};

// A results text of at most 1,023 bytes, held inline in the row. Fill it with
// SetResultText.
struct ShortPropertyResultRow {
    static constexpr std::size_t kTextCapacity = 1024;  // with the closing NUL

    PropertyResultCommon Common;
    std::uint32_t TextLength = 0;
    char Text[kTextCapacity] = {};
};

// A results text of any length (1,024 bytes or more in practice).
struct LongPropertyResultRow {
    PropertyResultCommon Common;
    std::string Text;
};

struct ReportedActionResultRow {
    std::int32_t ComputerID = 0;
    std::int32_t ActionID = 0;
    TIMESTAMP_STRUCT StartTime{};
    TIMESTAMP_STRUCT EndTime{};
    std::int16_t TryCount = 0;
    std::int16_t RetryCount = 0;
    std::int16_t LineNumber = 0;
    std::int16_t State = 0;
    std::int64_t ReportNumber = 0;
};

struct NonRelevantActionResultRow {
    std::int32_t ComputerID = 0;
    std::int32_t ActionID = 0;
    TIMESTAMP_STRUCT StartTime{};
    TIMESTAMP_STRUCT EndTime{};
    std::int16_t TryCount = 0;
    std::int16_t RetryCount = 0;
    std::int16_t LineNumber = 0;
    std::int64_t ReportNumber = 0;
};

// A Patchel result that the stale reset set to not relevant.
struct FalsedPatchelResult {
    std::int32_t SiteID = 0;
    std::int32_t PatchelID = 0;
    std::int32_t ComputerID = 0;

    friend bool operator==(const FalsedPatchelResult&, const FalsedPatchelResult&) = default;
};

// Stores the text into the row; ConstDataCapacityExceeded (row unchanged) for
// 1,024 bytes or more.
void SetResultText(ShortPropertyResultRow& row, std::string_view text);

// update_patchelResultsArray over the list (update_patchelResults per row).
void WritePatchelResults(SQLHDBC connection, const std::vector<ReportedPatchelResultRow>& rows);

// For each full-refresh computer, sets its relevant Patchel results whose row
// version is not above rowVersionBefore to not relevant; when that changed
// any row, appends every PATCHELRESULTS row changed after rowVersionAfter to
// the output (in fetch order). Called right after WritePatchelResults, with
// the row versions read (ReadRowVersionCounter) just before and just after it.
void UpdateStalePatchelResults(SQLHDBC connection, const std::set<std::int32_t>& fullRefreshComputers,
                               std::int64_t rowVersionBefore, std::int64_t rowVersionAfter,
                               std::vector<FalsedPatchelResult>& falsed);

// update_questionResultsArray over the list (update_questionResults per
// row). A text that is not valid UTF-8 is converted (DatabaseText.h) instead
// of failing the list.
void WriteShortPropertyResults(SQLHDBC connection, const std::vector<ShortPropertyResultRow>& rows);
void WriteLongPropertyResults(SQLHDBC connection, const std::vector<LongPropertyResultRow>& rows);

// update_actionResultsArray and update_nonRelevantActionResultsArray over
// the list (update_actionResults / update_nonRelevantActionResults per row);
// the second
// only updates existing rows (State 0), it inserts nothing.
void WriteActionResults(SQLHDBC connection, const std::vector<ReportedActionResultRow>& rows);
void WriteNonRelevantActionResults(SQLHDBC connection, const std::vector<NonRelevantActionResultRow>& rows);
