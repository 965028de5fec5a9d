#pragma once
// The result lists of a fill pass over a libpq session: each list goes by
// COPY into a temporary table of the session and is merged into its table by
// set-based statements, inside the caller's open transaction on that session
// (BeginCopyMergeTransaction). The merges write exactly the rows that the
// list functions of ResultWriting.h and ComputerRowStatements.h write: a list
// whose key repeats goes in rounds (round k holds the k-th row of every key,
// in list order), so every round has distinct keys and a later row of a key
// still follows the earlier one.
//
// Rows that cannot meet an existing row (their computer has no row in the
// table yet and their key comes once in the list: most rows of a first
// report) skip the temporary table and the merge and go by COPY straight
// into the table, with row versions drawn from the counter the same way.
//
// Row versions: the merge statements stamp Sequence themselves, from the
// counter, after registering the transaction as a writer
// (Database/RowVersion/README.md), and tell the row trigger to leave the
// rows they write alone; every other statement is stamped by the trigger as
// before.

#include <cstdint>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "Database/Interface/PostgreSQLSession.h"
#include "ReportIngest/Queries/ComputerRowStatements.h"
#include "ReportIngest/Queries/ResultWriting.h"

// A property result with its text, which must outlive the call.
struct PropertyResultText {
    PropertyResultCommon Common;
    std::string_view Text;
};

// Creates the session's temporary tables when they are not there yet, and
// sets the transaction up for the merges: no hash or merge joins (each row of
// a list is looked up by its key, at the cost of the list, not of the table)
// and a durable commit. Call right after BEGIN.
void BeginCopyMergeTransaction(PostgreSQLSession& session);

// Around a statement that stamps its rows' versions itself (Sequence =
// nextval('rowversion_counter')): before it, the transaction registers as a
// writer before its first draw (once) and the row trigger leaves the rows
// alone; after it, the trigger stamps again.
inline constexpr char kStampRowsByStatement[] =
    "SELECT rowversion_register() WHERE current_setting('vnt_rowversion.registered', true) IS DISTINCT FROM 'on';"
    "SELECT set_config('vnt_rowversion.stamped', 'on', true)";
inline constexpr char kStampRowsByTrigger[] = "SELECT set_config('vnt_rowversion.stamped', 'off', true)";

void UpdateComputers(PostgreSQLSession& session, const std::vector<ReportedComputerRow>& rows);
void UpdateRelayFlags(PostgreSQLSession& session, const std::vector<std::pair<std::int32_t, std::uint8_t>>& flags);
void UpdateComputerAdministrators(PostgreSQLSession& session, const ComputerAdministrators& administrators);
// Returns the computers of the list that had no Patchel result before.
std::set<std::int32_t> WritePatchelResults(PostgreSQLSession& session,
                                           const std::vector<ReportedPatchelResultRow>& rows);
std::int64_t ReadRowVersionCounter(PostgreSQLSession& session);
void UpdateStalePatchelResults(PostgreSQLSession& session, const std::set<std::int32_t>& fullRefreshComputers,
                               std::int64_t rowVersionBefore, std::int64_t rowVersionAfter,
                               std::vector<FalsedPatchelResult>& falsed);
void WritePropertyResults(PostgreSQLSession& session, const std::vector<PropertyResultText>& rows);
void WriteActionResults(PostgreSQLSession& session, const std::vector<ReportedActionResultRow>& rows);
void WriteNonRelevantActionResults(PostgreSQLSession& session, const std::vector<NonRelevantActionResultRow>& rows);
