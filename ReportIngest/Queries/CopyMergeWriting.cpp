#include "ReportIngest/Queries/CopyMergeWriting.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>

#include "Database/Interface/ArrayParameters.h"
#include "ReportIngest/Queries/DatabaseText.h"
#include "Sharewell/Base/Exceptions.h"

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

// Around every merge: the merge stamps its rows itself (kStampRowsByStatement
// before it, kStampRowsByTrigger after), and the temporary table is emptied.
std::string StampedMerge(const std::string& merge, const char* table) {
    return std::string(kStampRowsByStatement) + ";" + merge + ";" + kStampRowsByTrigger + ";TRUNCATE " + table;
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

// Where the rows of a computer that has no row in the table yet go by COPY
// straight into the table, each drawing its row version as it goes in (the
// Sequence column's default after the statement's registration; in a table
// of the earlier form, its row trigger): the table, its column list (without
// Sequence), the row's computer, the columns, and which rows may go so
// (empty: every row).
template <typename Row>
struct StraightCopy {
    const char* table = nullptr;  // none: every row merges
    const char* columns = "";
    std::function<std::int32_t(const Row&)> computerOf;
    std::function<void(CopyTextRows&, const Row&)> addRow;
    std::function<bool(const Row&)> eligible;
    // The merge's update sets every column from the later row, so of the
    // rows of one key only the last counts; false: a key that repeats merges.
    bool lastRowWins = false;
};

// The listed computers that have no row in the table (the look-up goes by
// the ComputerID index of each table).
std::set<std::int32_t> ComputersWithoutRows(PostgreSQLSession& session, const char* table,
                                            const std::set<std::int32_t>& computers) {
    std::set<std::int32_t> without;
    if (computers.empty()) return without;
    ArrayLiteral list;
    for (std::int32_t computerID : computers) list.AddInteger(computerID);
    for (const PostgreSQLSession::Row& row :
         session.Query(std::string("SELECT c FROM unnest($1::integer[]) AS c WHERE NOT EXISTS (SELECT 1 FROM ") +
                           table + " x WHERE x.ComputerID = c)",
                       {list.Finish()})) {
        without.insert(std::stoi(row[0].value_or("0")));
    }
    return without;
}

// Copies the rows into the table and merges them, in rounds of distinct
// keys: round k holds the k-th row of every key, in list order. Rows that
// cannot meet an existing row (their computer has none in the table and
// their key comes once in the list, or only its last row counts) go by COPY
// straight into the table instead: a first report writes each of its rows
// once, not twice, and needs no look-up per row. Returns the computers found
// without rows.
template <typename Row, typename KeyOf, typename AddRow>
std::set<std::int32_t> CopyAndMerge(PostgreSQLSession& session, const std::vector<Row>& rows, const char* table,
                                    const std::string& merge, KeyOf keyOf, AddRow addRow,
                                    const StraightCopy<Row>& straight = {}) {
    std::set<std::int32_t> computersWithoutRows;
    if (rows.empty()) return computersWithoutRows;
    using Key = decltype(keyOf(rows.front()));
    std::vector<std::uint32_t> round(rows.size(), 0);
    // What becomes of each row: merged, copied straight, or left out (a
    // later row of its key, copied straight, replaces it).
    enum Way : char { kMerge, kStraight, kSuperseded };
    std::vector<char> way(rows.size(), kMerge);
    std::uint32_t lastRound = 0;
    {
        struct KeyRows {
            std::uint32_t count = 0;
            bool eligible = true;
        };
        std::map<Key, KeyRows> keys;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            KeyRows& key = keys[keyOf(rows[i])];
            round[i] = key.count++;
            if (straight.table && straight.eligible) key.eligible = key.eligible && straight.eligible(rows[i]);
        }
        if (straight.table) {
            std::set<std::int32_t> computers;
            for (const Row& row : rows) computers.insert(straight.computerOf(row));
            computersWithoutRows = ComputersWithoutRows(session, straight.table, computers);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const KeyRows& key = keys[keyOf(rows[i])];
                if (computersWithoutRows.count(straight.computerOf(rows[i])) == 0 || !key.eligible) continue;
                if (key.count == 1 || straight.lastRowWins)
                    way[i] = round[i] + 1 == key.count ? kStraight : kSuperseded;
            }
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (way[i] == kMerge) lastRound = std::max(lastRound, round[i]);
        }
    }
    CopyTextRows data;
    const std::size_t straightRows = static_cast<std::size_t>(std::count(way.begin(), way.end(), kStraight));
    if (straightRows != 0) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (way[i] != kStraight) continue;
            straight.addRow(data, rows[i]);
            data.EndRow();
        }
        session.CopyIn(std::string("COPY ") + straight.table + " " + straight.columns + " FROM STDIN", data.Data());
        if (std::count(way.begin(), way.end(), kMerge) == 0) return computersWithoutRows;
    }
    const std::string copy = std::string("COPY ") + table + " FROM STDIN";
    const std::string statements = StampedMerge(merge, table);
    for (std::uint32_t k = 0; k <= lastRound; ++k) {
        data.Clear();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (round[i] != k || way[i] != kMerge) continue;
            addRow(data, rows[i]);
            data.EndRow();
        }
        if (data.Empty()) continue;
        session.CopyIn(copy, data.Data());
        session.Execute(statements);
    }
    return computersWithoutRows;
}

}  // namespace

void BeginCopyMergeTransaction(PostgreSQLSession& session) {
    session.Execute(std::string(kTemporaryTables) +
                    ";SET LOCAL enable_hashjoin = off;SET LOCAL enable_mergejoin = off;"
                    "SET LOCAL synchronous_commit TO on");
}

void UpdateComputers(PostgreSQLSession& session, const std::vector<ReportedComputerRow>& rows) {
    const auto addRow = [](CopyTextRows& data, const ReportedComputerRow& row) {
        data.AddInteger(row.ComputerID);
        data.AddTimestamp(row.LastReportTime);
        data.AddInteger(row.ReportNumber);
    };
    StraightCopy<ReportedComputerRow> straight;
    straight.table = "COMPUTERS";
    straight.lastRowWins = true;
    straight.columns = "(ComputerID, LastReportTime, ReportNumber)";
    straight.computerOf = [](const ReportedComputerRow& row) { return row.ComputerID; };
    straight.addRow = addRow;
    CopyAndMerge(
        session, rows, "fill_computers", kComputersMerge, [](const ReportedComputerRow& row) { return row.ComputerID; },
        addRow, straight);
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
    // Stamped by the statement, as the merges stamp theirs: the trigger's
    // call per row cost more than the update itself. A flag the row holds
    // already changes nothing (the pass has just written the computer's row
    // with a new row version): most computers are no relays, and a new
    // computer's row starts with 0.
    session.Execute(kStampRowsByStatement);
    session.Query(std::string("UPDATE COMPUTERS c SET IsRelay = u.flag, Sequence = ") + kNextVersion +
                      " FROM unnest($1::integer[], $2::smallint[]) AS u(id, flag) WHERE c.ComputerID = u.id "
                      "AND c.IsRelay IS DISTINCT FROM u.flag",
                  {computers.Finish(), values.Finish()});
    session.Execute(kStampRowsByTrigger);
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
    using Pair = std::pair<std::int32_t, std::int32_t>;
    const auto addRow = [](CopyTextRows& data, const Pair& pair) {
        data.AddInteger(pair.first);
        data.AddInteger(pair.second);
    };
    StraightCopy<Pair> straight;
    straight.table = "COMPUTER_ADMINISTRATORS";
    straight.lastRowWins = true;
    straight.columns = "(ComputerID, UserID)";
    straight.computerOf = [](const Pair& pair) { return pair.first; };
    straight.addRow = addRow;
    CopyAndMerge(
        session, pairs, "fill_administrators", kAdministratorsMerge, [](const Pair& pair) { return pair; }, addRow,
        straight);
    session.Query(
        "UPDATE COMPUTER_ADMINISTRATORS SET IsAdministerable = 0 WHERE ComputerID = any($1::integer[]) "
        "AND Sequence < $2",
        {computers.Finish(), std::to_string(before)});
}

std::set<std::int32_t> WritePatchelResults(PostgreSQLSession& session,
                                           const std::vector<ReportedPatchelResultRow>& rows) {
    StraightCopy<ReportedPatchelResultRow> straight;
    straight.table = "PATCHELRESULTS";
    straight.columns = "(SiteID, ID, ComputerID, IsRelevant, ReportNumber, FirstBecameRelevant, LastBecameRelevant)";
    straight.computerOf = [](const ReportedPatchelResultRow& row) { return row.ComputerID; };
    // As the merge inserts a new row: a relevant one became relevant now.
    straight.addRow = [](CopyTextRows& data, const ReportedPatchelResultRow& row) {
        data.AddInteger(row.SiteID);
        data.AddInteger(row.PatchelID);
        data.AddInteger(row.ComputerID);
        data.AddInteger(row.IsRelevant);
        data.AddInteger(row.ReportNumber);
        for (int column = 0; column < 2; ++column) {
            if (row.IsRelevant == 1)
                data.AddTimestamp(row.ReportTime);
            else
                data.AddNull();
        }
    };
    return CopyAndMerge(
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
        },
        straight);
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
    // Long is what the database would hold: a text that is not UTF-8 may
    // become long only once converted.
    const auto isShort = [](const PropertyResultText& row) {
        const std::string_view text = row.Text.substr(0, row.Text.find('\0'));
        return (IsDatabaseText(text) ? text.size() : ToDatabaseText(text).size()) <= 7936;
    };
    const bool anyLong = !std::all_of(rows.begin(), rows.end(), isShort);
    std::string converted;
    const auto addRow = [&converted](CopyTextRows& data, const PropertyResultText& row) {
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
    };
    StraightCopy<PropertyResultText> straight;
    straight.table = "QUESTIONRESULTS";
    straight.lastRowWins = true;
    straight.columns =
        "(SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, ResultsCount, ResultsText, "
        "ReportNumber)";
    straight.computerOf = [](const PropertyResultText& row) { return row.Common.ComputerID; };
    straight.addRow = addRow;
    // A long text goes to LONGQUESTIONRESULTS, which only the merge writes.
    straight.eligible = isShort;
    CopyAndMerge(
        session, rows, "fill_questionresults",
        anyLong ? kLongQuestionResultsMerge + kQuestionResultsMerge : kQuestionResultsMerge,
        [](const PropertyResultText& row) {
            const PropertyResultCommon& c = row.Common;
            return std::array<std::int32_t, 4>{c.SiteID, c.AnalysisID, c.PropertyID, c.ComputerID};
        },
        addRow, straight);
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
    const auto addRow = [](CopyTextRows& data, const ReportedActionResultRow& row) {
        AddActionCommon(data, row);
        data.AddInteger(row.State);
        data.AddInteger(row.ReportNumber);
    };
    StraightCopy<ReportedActionResultRow> straight;
    straight.table = "ACTIONRESULTS";
    straight.lastRowWins = true;
    straight.columns =
        "(ComputerID, ActionID, StartTime, EndTime, TryCount, RetryCount, LineNumber, State, ReportNumber)";
    straight.computerOf = [](const ReportedActionResultRow& row) { return row.ComputerID; };
    straight.addRow = addRow;
    CopyAndMerge(
        session, rows, "fill_actionresults", kActionResultsMerge,
        [](const ReportedActionResultRow& row) {
            return std::array<std::int32_t, 2>{row.ComputerID, row.ActionID};
        },
        addRow, straight);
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
