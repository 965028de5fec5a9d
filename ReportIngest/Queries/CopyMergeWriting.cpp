#include "ReportIngest/Queries/CopyMergeWriting.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "Database/Interface/ArrayParameters.h"
#include "ReportIngest/Queries/DatabaseText.h"

namespace {

// The temporary tables, emptied at every commit. Column names follow the
// list functions' parameters.
constexpr const char* kTemporaryTables =
    "CREATE TEMPORARY TABLE IF NOT EXISTS fill_computers (c integer, t timestamp, n bigint) "
    "ON COMMIT DELETE ROWS;"
    "CREATE TEMPORARY TABLE IF NOT EXISTS fill_administrators (c integer, usr integer) ON COMMIT DELETE ROWS;"
    "CREATE TEMPORARY TABLE IF NOT EXISTS fill_patchelresults (s integer, p integer, c integer, rel smallint, "
    "t timestamp, n bigint) ON COMMIT DELETE ROWS;"
    "CREATE TEMPORARY TABLE IF NOT EXISTS fill_questionresults (s integer, a integer, p integer, c integer, "
    "f smallint, pl smallint, rc integer, txt text, n bigint) ON COMMIT DELETE ROWS;"
    "CREATE TEMPORARY TABLE IF NOT EXISTS fill_actionresults (c integer, a integer, st timestamp, et timestamp, "
    "tc smallint, rc smallint, ln smallint, s smallint, n bigint) ON COMMIT DELETE ROWS";

// Around every merge: the transaction registers as a writer before its first
// draw (once; rowversion_register is skipped when it has), and the row
// trigger leaves the rows alone while the merge stamps them itself. After the
// merge the trigger stamps again and the temporary table is emptied.
constexpr const char* kStampByStatement =
    "SELECT rowversion_register() WHERE current_setting('vnt_rowversion.registered', true) IS DISTINCT FROM 'on';"
    "SELECT set_config('vnt_rowversion.stamped', 'on', true);";
std::string StampByTrigger(const char* table) {
    return std::string(";SELECT set_config('vnt_rowversion.stamped', 'off', true);TRUNCATE ") + table;
}

constexpr const char* kNextVersion = "nextval('rowversion_counter')";

const std::string kComputersMerge =
    std::string(
        "UPDATE COMPUTERS x SET LastReportTime = u.t, ReportNumber = u.n, IsDeleted = 0, OriginServerID = NULL, "
        "OriginSequence = NULL, Sequence = ") +
    kNextVersion +
    " FROM fill_computers u WHERE x.ComputerID = u.c;"
    "INSERT INTO COMPUTERS (ComputerID, LastReportTime, ReportNumber, Sequence) SELECT u.c, u.t, u.n, " +
    kNextVersion + " FROM fill_computers u WHERE NOT EXISTS (SELECT 1 FROM COMPUTERS x WHERE x.ComputerID = u.c)";

const std::string kAdministratorsMerge =
    std::string("UPDATE COMPUTER_ADMINISTRATORS x SET IsAdministerable = 1, Sequence = ") + kNextVersion +
    " FROM fill_administrators u WHERE x.ComputerID = u.c AND x.UserID = u.usr;"
    "INSERT INTO COMPUTER_ADMINISTRATORS (ComputerID, UserID, Sequence) SELECT u.c, u.usr, " +
    kNextVersion +
    " FROM fill_administrators u WHERE NOT EXISTS (SELECT 1 FROM COMPUTER_ADMINISTRATORS x "
    "WHERE x.ComputerID = u.c AND x.UserID = u.usr)";

// The right-hand sides read the row as it was before the update.
const std::string kPatchelResultsMerge =
    std::string(
        "UPDATE PATCHELRESULTS x SET IsRelevant = u.rel, ReportNumber = u.n, OriginServerID = NULL, "
        "OriginSequence = NULL, "
        "LastBecameNonRelevant = CASE WHEN u.rel = 0 AND x.IsRelevant = 1 THEN u.t ELSE x.LastBecameNonRelevant END, "
        "LastBecameRelevant = CASE WHEN u.rel = 1 AND x.IsRelevant = 0 THEN u.t ELSE x.LastBecameRelevant END, "
        "FirstBecameRelevant = CASE WHEN u.rel = 1 AND x.FirstBecameRelevant IS NULL THEN u.t "
        "ELSE x.FirstBecameRelevant END, Sequence = ") +
    kNextVersion +
    " FROM fill_patchelresults u WHERE x.SiteID = u.s AND x.ID = u.p AND x.ComputerID = u.c;"
    "INSERT INTO PATCHELRESULTS (SiteID, ID, ComputerID, IsRelevant, ReportNumber, FirstBecameRelevant, "
    "LastBecameRelevant, Sequence) SELECT u.s, u.p, u.c, u.rel, u.n, CASE WHEN u.rel = 1 THEN u.t END, "
    "CASE WHEN u.rel = 1 THEN u.t END, " +
    kNextVersion +
    " FROM fill_patchelresults u WHERE NOT EXISTS (SELECT 1 FROM PATCHELRESULTS x WHERE x.SiteID = u.s "
    "AND x.ID = u.p AND x.ComputerID = u.c)";

// Texts longer than 7936 bytes go to LONGQUESTIONRESULTS (a table without
// row versions); the short column then holds NULL.
const std::string kLongQuestionResultsMerge =
    "UPDATE LONGQUESTIONRESULTS x SET ResultsText = u.txt"
    " FROM fill_questionresults u WHERE octet_length(u.txt) > 7936 AND x.SiteID = u.s AND x.AnalysisID = u.a "
    "AND x.PropertyID = u.p AND x.ComputerID = u.c;"
    "INSERT INTO LONGQUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, ResultsText) "
    "SELECT u.s, u.a, u.p, u.c, u.txt"
    " FROM fill_questionresults u WHERE octet_length(u.txt) > 7936 AND NOT EXISTS (SELECT 1 FROM "
    "LONGQUESTIONRESULTS x WHERE x.SiteID = u.s AND x.AnalysisID = u.a AND x.PropertyID = u.p "
    "AND x.ComputerID = u.c);";
const std::string kQuestionResultsMerge =
    std::string(
        "UPDATE QUESTIONRESULTS x SET IsFailure = u.f, IsPlural = u.pl, ResultsCount = u.rc, "
        "ResultsText = CASE WHEN octet_length(u.txt) > 7936 THEN NULL ELSE u.txt END, ReportNumber = u.n, "
        "OriginServerID = NULL, OriginSequence = NULL, Sequence = ") +
    kNextVersion +
    " FROM fill_questionresults u WHERE x.SiteID = u.s AND x.AnalysisID = u.a AND x.PropertyID = u.p "
    "AND x.ComputerID = u.c;"
    "INSERT INTO QUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, ResultsCount, "
    "ResultsText, ReportNumber, Sequence) SELECT u.s, u.a, u.p, u.c, u.f, u.pl, u.rc, "
    "CASE WHEN octet_length(u.txt) > 7936 THEN NULL ELSE u.txt END, u.n, " +
    kNextVersion +
    " FROM fill_questionresults u WHERE NOT EXISTS (SELECT 1 FROM QUESTIONRESULTS x WHERE x.SiteID = u.s "
    "AND x.AnalysisID = u.a AND x.PropertyID = u.p AND x.ComputerID = u.c)";

const std::string kActionResultsMerge =
    std::string(
        "UPDATE ACTIONRESULTS x SET StartTime = u.st, EndTime = u.et, TryCount = u.tc, RetryCount = u.rc, "
        "LineNumber = u.ln, State = u.s, ReportNumber = u.n, OriginServerID = NULL, OriginSequence = NULL, "
        "Sequence = ") +
    kNextVersion +
    " FROM fill_actionresults u WHERE x.ComputerID = u.c AND x.ActionID = u.a;"
    "INSERT INTO ACTIONRESULTS (ComputerID, ActionID, StartTime, EndTime, TryCount, RetryCount, LineNumber, State, "
    "ReportNumber, Sequence) SELECT u.c, u.a, u.st, u.et, u.tc, u.rc, u.ln, u.s, u.n, " +
    kNextVersion +
    " FROM fill_actionresults u WHERE NOT EXISTS (SELECT 1 FROM ACTIONRESULTS x WHERE x.ComputerID = u.c "
    "AND x.ActionID = u.a)";

// Updates existing rows only (State 0); inserts nothing.
const std::string kNonRelevantActionResultsMerge =
    std::string(
        "UPDATE ACTIONRESULTS x SET StartTime = u.st, EndTime = u.et, TryCount = u.tc, RetryCount = u.rc, "
        "LineNumber = u.ln, State = 0, ReportNumber = u.n, OriginServerID = NULL, OriginSequence = NULL, "
        "Sequence = ") +
    kNextVersion + " FROM fill_actionresults u WHERE x.ComputerID = u.c AND x.ActionID = u.a";

// Copies the rows into the table and merges them, in rounds of distinct
// keys: round k holds the k-th row of every key, in list order.
template <typename Row, typename KeyOf, typename AddRow>
void CopyAndMerge(PostgreSQLSession& session, const std::vector<Row>& rows, const char* table, const std::string& merge,
                  KeyOf keyOf, AddRow addRow) {
    if (rows.empty()) return;
    using Key = decltype(keyOf(rows.front()));
    std::vector<std::uint32_t> round(rows.size(), 0);
    std::uint32_t lastRound = 0;
    {
        std::map<Key, std::uint32_t> occurrences;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            round[i] = occurrences[keyOf(rows[i])]++;
            lastRound = std::max(lastRound, round[i]);
        }
    }
    const std::string copy = std::string("COPY ") + table + " FROM STDIN";
    const std::string statements = kStampByStatement + merge + StampByTrigger(table);
    CopyTextRows data;
    for (std::uint32_t k = 0; k <= lastRound; ++k) {
        data.Clear();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (round[i] != k) continue;
            addRow(data, rows[i]);
            data.EndRow();
        }
        session.CopyIn(copy, data.Data());
        session.Execute(statements);
    }
}

}  // namespace

void BeginCopyMergeTransaction(PostgreSQLSession& session) {
    session.Execute(std::string(kTemporaryTables) +
                    ";SET LOCAL enable_hashjoin = off;SET LOCAL enable_mergejoin = off;"
                    "SET LOCAL synchronous_commit TO on");
}

void UpdateComputers(PostgreSQLSession& session, const std::vector<ReportedComputerRow>& rows) {
    CopyAndMerge(
        session, rows, "fill_computers", kComputersMerge, [](const ReportedComputerRow& row) { return row.ComputerID; },
        [](CopyTextRows& data, const ReportedComputerRow& row) {
            data.AddInteger(row.ComputerID);
            data.AddTimestamp(row.LastReportTime);
            data.AddInteger(row.ReportNumber);
        });
}

void UpdateRelayFlags(PostgreSQLSession& session, const std::vector<std::pair<std::int32_t, std::uint8_t>>& flags) {
    if (flags.empty()) return;
    // Of flags repeated for a computer the last one counts.
    std::map<std::int32_t, std::uint8_t> last;
    for (const auto& [computerID, flag] : flags) last[computerID] = static_cast<std::uint8_t>(flag != 0 ? 1 : 0);
    ArrayLiteral computers;
    ArrayLiteral values;
    for (const auto& [computerID, flag] : last) {
        computers.AddInteger(computerID);
        values.AddInteger(flag);
    }
    session.Query(
        "UPDATE COMPUTERS c SET IsRelay = u.flag FROM unnest($1::integer[], $2::smallint[]) AS u(id, flag) "
        "WHERE c.ComputerID = u.id",
        {computers.Finish(), values.Finish()});
}

void UpdateComputerAdministrators(PostgreSQLSession& session, const ComputerAdministrators& administrators) {
    if (administrators.empty()) return;
    // Every row written below gets a row version above this one; older rows
    // of the listed computers are the ones to switch off.
    const std::int64_t before = ReadRowVersionCounter(session);
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    ArrayLiteral computers;
    for (const auto& [computerID, userIDs] : administrators) {
        computers.AddInteger(computerID);
        for (std::int32_t userID : userIDs) pairs.emplace_back(computerID, userID);
    }
    CopyAndMerge(
        session, pairs, "fill_administrators", kAdministratorsMerge,
        [](const std::pair<std::int32_t, std::int32_t>& pair) { return pair; },
        [](CopyTextRows& data, const std::pair<std::int32_t, std::int32_t>& pair) {
            data.AddInteger(pair.first);
            data.AddInteger(pair.second);
        });
    session.Query(
        "UPDATE COMPUTER_ADMINISTRATORS SET IsAdministerable = 0 WHERE ComputerID = any($1::integer[]) "
        "AND Sequence < $2",
        {computers.Finish(), std::to_string(before)});
}

void WritePatchelResults(PostgreSQLSession& session, const std::vector<ReportedPatchelResultRow>& rows) {
    CopyAndMerge(
        session, rows, "fill_patchelresults", kPatchelResultsMerge,
        [](const ReportedPatchelResultRow& row) {
            return std::array<std::int32_t, 3>{row.SiteID, row.PatchelID, row.ComputerID};
        },
        [](CopyTextRows& data, const ReportedPatchelResultRow& row) {
            data.AddInteger(row.SiteID);
            data.AddInteger(row.PatchelID);
            data.AddInteger(row.ComputerID);
            data.AddInteger(row.IsRelevant);
            data.AddTimestamp(row.ReportTime);
            data.AddInteger(row.ReportNumber);
        });
}

std::int64_t ReadRowVersionCounter(PostgreSQLSession& session) {
    return std::stoll(session.QueryValue("SELECT coalesce(pg_sequence_last_value('rowversion_counter'), 0)"));
}

void UpdateStalePatchelResults(PostgreSQLSession& session, const std::set<std::int32_t>& fullRefreshComputers,
                               std::int64_t rowVersionBefore, std::int64_t rowVersionAfter,
                               std::vector<FalsedPatchelResult>& falsed) {
    if (fullRefreshComputers.empty()) return;
    ArrayLiteral computers;
    for (std::int32_t computerID : fullRefreshComputers) computers.AddInteger(computerID);
    const std::string changed =
        session.QueryValue("SELECT update_stalePatchelResultsOnFullRefreshArray($1::integer[], $2)",
                           {computers.Finish(), std::to_string(rowVersionBefore)});
    if (std::stoll(changed) == 0) return;
    for (const PostgreSQLSession::Row& row :
         session.Query("SELECT SiteID, ID, ComputerID FROM PATCHELRESULTS WHERE Sequence > $1",
                       {std::to_string(rowVersionAfter)})) {
        FalsedPatchelResult result;
        result.SiteID = std::stoi(row[0].value_or("0"));
        result.PatchelID = std::stoi(row[1].value_or("0"));
        result.ComputerID = std::stoi(row[2].value_or("0"));
        falsed.push_back(result);
    }
}

void WritePropertyResults(PostgreSQLSession& session, const std::vector<PropertyResultText>& rows) {
    bool anyLong = false;
    for (const PropertyResultText& row : rows) anyLong = anyLong || row.Text.size() > 7936;
    std::string converted;
    CopyAndMerge(
        session, rows, "fill_questionresults",
        anyLong ? kLongQuestionResultsMerge + kQuestionResultsMerge : kQuestionResultsMerge,
        [](const PropertyResultText& row) {
            const PropertyResultCommon& c = row.Common;
            return std::array<std::int32_t, 4>{c.SiteID, c.AnalysisID, c.PropertyID, c.ComputerID};
        },
        [&converted](CopyTextRows& data, const PropertyResultText& row) {
            const PropertyResultCommon& c = row.Common;
            data.AddInteger(c.SiteID);
            data.AddInteger(c.AnalysisID);
            data.AddInteger(c.PropertyID);
            data.AddInteger(c.ComputerID);
            data.AddInteger(c.IsFailure);
            data.AddInteger(c.IsPlural);
            data.AddInteger(c.ResultsCount);
            // A text the database would refuse is converted first; a NUL
            // inside ends it, as for a NUL-terminated parameter.
            std::string_view text = row.Text.substr(0, row.Text.find('\0'));
            if (!IsDatabaseText(text)) {
                converted = ToDatabaseText(text);
                text = converted;
            }
            data.AddText(text);
            data.AddInteger(c.ReportNumber);
        });
}

namespace {

template <typename Row>
void AddActionCommon(CopyTextRows& data, const Row& row) {
    data.AddInteger(row.ComputerID);
    data.AddInteger(row.ActionID);
    data.AddTimestamp(row.StartTime);
    data.AddTimestamp(row.EndTime);
    data.AddInteger(row.TryCount);
    data.AddInteger(row.RetryCount);
    data.AddInteger(row.LineNumber);
}

}  // namespace

void WriteActionResults(PostgreSQLSession& session, const std::vector<ReportedActionResultRow>& rows) {
    CopyAndMerge(
        session, rows, "fill_actionresults", kActionResultsMerge,
        [](const ReportedActionResultRow& row) {
            return std::array<std::int32_t, 2>{row.ComputerID, row.ActionID};
        },
        [](CopyTextRows& data, const ReportedActionResultRow& row) {
            AddActionCommon(data, row);
            data.AddInteger(row.State);
            data.AddInteger(row.ReportNumber);
        });
}

void WriteNonRelevantActionResults(PostgreSQLSession& session, const std::vector<NonRelevantActionResultRow>& rows) {
    CopyAndMerge(
        session, rows, "fill_actionresults", kNonRelevantActionResultsMerge,
        [](const NonRelevantActionResultRow& row) {
            return std::array<std::int32_t, 2>{row.ComputerID, row.ActionID};
        },
        [](CopyTextRows& data, const NonRelevantActionResultRow& row) {
            AddActionCommon(data, row);
            data.AddNull();
            data.AddInteger(row.ReportNumber);
        });
}
