// The data context's computations for report pages: aggregates over the
// visible items of every database, each made of the store walks so that it
// sees exactly what the user may see.

#include <algorithm>
#include <cctype>

#include "Database/Queries/Computers/UserInfo.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogStream.h"
#include "WebReports/Base/ReportProgress/ProgressRegistry.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Data/StoreWalks/ComputerLookups.h"
#include "WebReports/Data/StoreWalks/KeptByDataState.h"
#include "WebReports/Data/StoreWalks/PageRows.h"
#include "WebReports/Data/StoreWalks/RecordCursors.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"

using Context = WebReportsDataContext;

namespace {

void LogDebug(const char* text) {
    if (LogManager::IsLogEnabled("debug")) LogStream("debug") << text;
}

// The text lower-cased (ASCII) without its leading white space begins with
// the prefix; an empty prefix matches everything.
bool NameBeginsWith(const std::string& name, const std::string& prefix) {
    if (prefix.empty()) return true;
    std::size_t start = 0;
    while (start < name.size() && std::isspace(static_cast<unsigned char>(name[start])) != 0) ++start;
    // start never passes the name's size, so the subtraction cannot wrap. Only the name is
    // lower-cased, so the prefix has to arrive in lower case. For "  Update" and "up", start is 2,
    // six characters remain, and 'u' and 'p' match.
    if (name.size() - start < prefix.size()) return false;
    for (std::size_t index = 0; index < prefix.size(); ++index)
        if (AsciiLower(name[start + index]) != prefix[index]) return false;
    return true;
}

// Group starts and ends, computer-group and management-rights actions are
// not listed with the actions taken on Patchels.
bool IsListedActionKind(std::int32_t kind) {
    return kind != ActionKind::GroupStart && kind != ActionKind::GroupEnd && kind != ActionKind::ComputerGroup &&
           kind != ActionKind::ManagementRights;
}

// Compares moments and not local clock readings, so rows issued in different time zones order
// correctly. Equal times give false both ways, which AddActivationRow relies on to settle ties.
bool IssuedBefore(const WebReportsAnalysis& a, const WebReportsAnalysis& b) {
    return Instant::FromZonedTime(a.issueTime) < Instant::FromZonedTime(b.issueTime);
}

// The Patchel an action was made from, as the action's database names it.
VNTPatchelID SourcePatchel(WebReportsSession& session, const Action& action) {
    // The id is worked out with the sites of the session's own action store, so the session has to
    // be the one the action came from.
    return action.GetPatchelID(session.GetActionStore().GetContext().sites);
}

}  // namespace

bool Context::IsPatchelVisible(const VNTPatchelID& id) {
    LogDebug("Checking a patchel...");
    return !FindPatchel(id).AtEnd();
}

// Adds to the two maps and does not reset them. Counts are summed over the databases, and a zero
// sum makes no entry: 3 relevant and 1 other in one database with 2 and 0 in the next add 5 to
// relevant and 1 to other.
void Context::GetPatchelComputerCounts(const VNTPatchelIDSet& patchels,
                                       std::unordered_map<VNTPatchelID, std::int32_t>& relevant,
                                       std::unordered_map<VNTPatchelID, std::int32_t>& other,
                                       ReportProgress& progress) {
    LogDebug("Getting computer counts for patchels...");
    progress.Start(static_cast<std::uint32_t>(patchels.size()));
    // Each database's counts among the user's computers, as the result walk
    // of each Patchel would count them: kept per column by the result store
    // for the login's shared set, so a page counts nothing that did not
    // change since the last page.
    SessionsSnapshot snapshot;
    // The plain store pointers are good only while the snapshot above holds the sessions, so this
    // list must not outlive it.
    std::vector<std::pair<const PatchelResultTimeStore*, std::shared_ptr<const PatchelResultCountTable>>> databases;
    if (GetSessions(snapshot) && snapshot.sessions != nullptr) {
        StoreLoadFlags required{};
        required[StoreFlag::PatchelResults] = true;
        for (const auto& [databaseID, session] : *snapshot.sessions) {
            if (!IsDatabaseUsableForIterator(*this, databaseID, required)) continue;
            const auto set = GetVisibleComputerSets().find(databaseID);
            if (set == GetVisibleComputerSets().end() || !set->second) continue;
            const PatchelResultTimeStore& store = session->GetPatchelResultTimeStore();
            databases.emplace_back(&store, store.CountVisibleResults(set->second));
        }
    }
    for (const VNTPatchelID& id : patchels) {
        progress.Step();
        std::int32_t relevantCount = 0;
        std::int32_t otherCount = 0;
        for (const auto& [store, counts] : databases) {
            // Column numbers belong to one store, so each store stays paired with its own count
            // table; the same Patchel can have column 4 in one and 9 in another. A column at or
            // past the table's size counts as no results, which also keeps the index in range.
            const std::optional<PatchelResultTimeStore::ColumnNumber> column = store->FindColumnNumber(id);
            if (!column || *column >= counts->size()) continue;
            relevantCount += static_cast<std::int32_t>((*counts)[*column].relevant);
            otherCount += static_cast<std::int32_t>((*counts)[*column].other);
        }
        if (relevantCount != 0) relevant[id] += relevantCount;
        if (otherCount != 0) other[id] += otherCount;
    }
}

void Context::CountPatchelActions(const VNTPatchelIDSet& patchels,
                                  std::unordered_map<VNTPatchelID, std::int32_t>& counts) {
    LogDebug("Counting the actions on a patchel");
    for (ActionHandle handle = BeginActions(); !handle.AtEnd(); ++handle) {
        const Action& action = *handle->second;
        // HasSourcePatchelID is tested before SourcePatchel asks for the id.
        if (!IsListedActionKind(action.GetKind()) || !action.HasSourcePatchelID()) continue;
        const VNTPatchelID source = SourcePatchel(handle.GetSession(), action);
        if (patchels.count(source) == 0) continue;
        if (!BeginActionResults(handle.GetDatabaseID(), handle->first).AtEnd()) ++counts[source];
    }
}

void Context::ListVisiblePatchels(VNTPatchelIDSet& out, PatchelKind kind, const std::string& prefix,
                                  ReportProgress& progress) {
    LogDebug("Getting a list of all visible patchels...");
    progress.Start(static_cast<std::uint32_t>(CountVisiblePatchels()));
    for (PatchelHandle handle = BeginPatchels(); !handle.AtEnd(); ++handle) {
        // Stepped before the filters, because the total given to Start counts visible Patchels of
        // all kinds and not just those that get listed.
        progress.Step();
        const VNTPatchel& patchel = *handle;
        if (patchel.GetKind() != kind || !handle.GetCursor().CurrentFlags()) continue;
        // The set merges a Patchel met in several databases into one entry.
        if (NameBeginsWith(patchel.GetName(), prefix)) out.insert(patchel.GetPatchelID());
    }
}

void Context::ListActions(const std::set<std::string>& issuers, const ActionSummaryReceiver& receiver,
                          const std::string& prefix) {
    LogDebug("Getting all actions...");
    for (ActionHandle handle = BeginActions(); !handle.AtEnd(); ++handle) {
        const Action& action = *handle->second;
        if (!IsListedActionKind(action.GetKind()) || !action.GetSMIMEFields().HasIssuer()) continue;
        // An empty set of issuers means no restriction. The line above has already dropped actions
        // without an issuer, so GetIssuer has one to return.
        if (!issuers.empty() && issuers.count(action.GetSMIMEFields().GetIssuer()) == 0) continue;
        if (!NameBeginsWith(action.GetDisplayName(), prefix)) continue;
        WebReportsActionWithStatus summary;
        // The summary points at the store's action and does not own it. The receiver runs while
        // the handle still stands on that action, so it has to copy what it wants to keep.
        summary.action = &action;
        summary.databaseID = handle.GetDatabaseID();
        summary.context = this;
        if (SummarizeActionResults(handle.GetDatabaseID(), handle->first, action, summary)) receiver(summary);
    }
}

void Context::ListPatchelActions(const VNTPatchelID& patchel, const ActionSummaryReceiver& receiver) {
    for (ActionHandle handle = BeginActions(); !handle.AtEnd(); ++handle) {
        const Action& action = *handle->second;
        if (!action.HasSourcePatchelID() || !(SourcePatchel(handle.GetSession(), action) == patchel)) continue;
        WebReportsActionWithStatus summary;
        summary.action = &action;
        summary.databaseID = handle.GetDatabaseID();
        summary.context = this;
        if (SummarizeActionResults(handle.GetDatabaseID(), handle->first, action, summary)) receiver(summary);
    }
}

std::string GetActionResultStatusText(const ActionResult& result, const Action& action) {
    const ActionSettings* settings = action.GetSettings();
    // The limit is 0 for an action without settings and for one whose settings have no retry; a
    // retry count is read only when the settings say there is one.
    const std::uint32_t retryLimit = settings != nullptr && settings->GetHasRetry() ? settings->GetRetryCount() : 0;
    return GetActionStatusName(GetDisplayStatus(result, retryLimit), true);
}

// Adds to the summary's counts, so the caller passes a fresh one. Three results, two with the same
// status text, give a total of 3 and status counts of 2 and 1. False means no result was visible,
// and the listing functions then leave the action out.
bool Context::SummarizeActionResults(std::int32_t databaseID, ActionID actionID, const Action& action,
                                     WebReportsActionWithStatus& summary) {
    bool counted = false;
    // The results of this database only: the walk goes on into later
    // databases, whose actions of the same number are other actions.
    for (ActionResultHandle result = BeginActionResults(databaseID, actionID);
         !result.AtEnd() && result.GetDatabaseID() == databaseID; ++result) {
        const std::string status = GetActionResultStatusText(*result->second, action);
        ++summary.total;
        ++summary.statusCounts[status];
        counted = true;
    }
    return counted;
}

// Appends to pairs and adds to count without resetting either. An id listed twice has its rows
// appended twice.
void Context::ListPatchelComputerPairs(const std::vector<VNTPatchelID>& patchels, PatchelComputerPairs& pairs,
                                       std::int32_t& count) {
    LogDebug("Getting a list of patchel computer pairs...");
    // The rows' names resolved once per database.
    ComputerLookups lookups(*this);
    for (const VNTPatchelID& id : patchels) {
        // The result walk is given only the computer sets, so a Patchel the user may not see is
        // left out here.
        if (FindPatchel(id).AtEnd()) continue;
        for (PatchelResultHandle result = BeginPatchelResults(id); !result.AtEnd(); ++result) {
            PatchelComputerPair pair;
            pair.computer.name = lookups.GetName(result.GetDatabaseID(), result->first);
            pair.computer.computer = result->first;
            pair.computer.databaseID = result.GetDatabaseID();
            pair.relevant = result->second.IsRelevant != 0;
            pair.firstBecameRelevant = result->second.FirstRelevant;
            pair.lastBecameRelevant = result->second.LastRelevant;
            pair.lastBecameNonrelevant = result->second.LastNonRelevant;
            pairs[id].push_back(std::move(pair));
            ++count;
        }
    }
    LogDebug("Done with access...");
}

std::shared_ptr<const Context::KeptPatchelComputerPairs> Context::GetPatchelComputerPairs(
    const std::vector<VNTPatchelID>& patchels) {
    // A few lists only: one of many Patchels over a large deployment holds a
    // row (with its name) per result.
    static KeptByDataState<KeptPatchelComputerPairs> kept(3);
    // Patchels {1, 20} and {1, 35} give "1/20,1/35,". The separators keep {1, 20} and {12, 0}
    // apart. The order counts: the same ids in another order make another key and a second kept
    // list.
    std::string key;
    for (const VNTPatchelID& id : patchels) key += std::to_string(id.Site) + "/" + std::to_string(id.ID) + ",";
    // Get calls the lambda before it returns, if at all, so capturing the locals by reference is
    // enough. The result is shared between requests and const.
    return kept.Get(*this, key, [&] {
        KeptPatchelComputerPairs made;
        ListPatchelComputerPairs(patchels, made.pairs, made.count);
        return made;
    });
}

void Context::SplitPatchelComputers(const VNTPatchelID& patchel, const ComputerRowReceiver& relevant,
                                    const ComputerRowReceiver& other) {
    // The rows' look-ups resolved once per database, as the result walk's
    // handle would find each computer's name and report time.
    ComputerLookups lookups(*this);
    for (PatchelResultHandle result = BeginPatchelResults(patchel); !result.AtEnd(); ++result) {
        const std::int32_t databaseID = result.GetDatabaseID();
        const ComputerID computer = result->first;
        WebReportsComputerWithTime row;
        row.name = lookups.GetName(databaseID, computer);
        row.computer = computer;
        row.databaseID = databaseID;
        if (const std::optional<Instant> time = lookups.FindReportTime(databaseID, computer))
            row.lastReportTime = *time;
        const bool isRelevant = result->second.IsRelevant != 0;
        // The extra time follows the current state: a relevant row with LastRelevant 500 and
        // LastNonRelevant 900 shows 500. Zero stands for no time and leaves the row's extra time
        // unset.
        const std::int32_t seconds = isRelevant ? result->second.LastRelevant : result->second.LastNonRelevant;
        if (seconds != 0) row.SetExtraTime(ZonedTimeFromSeconds(seconds));
        (isRelevant ? relevant : other)(row);
    }
}

std::int32_t Context::GetPatchelComments(const VNTPatchelID& patchel,
                                         std::map<std::int32_t, std::vector<Comment>>& out) {
    std::set<std::int32_t> databases;
    GetGlobalState().CollectAcceptedDatabaseIDs(GetRestrictionFilter(), GetReportFilter(), databases);
    std::int32_t count = 0;
    for (const std::int32_t databaseID : databases) {
        const PatchelCommentHandle found = FindPatchelComments(patchel, databaseID);
        if (found.AtEnd()) continue;
        std::vector<Comment> copies;
        for (const auto& [row, comment] : found->second)
            if (!comment.IsDeleted) copies.push_back(comment);
        if (copies.empty()) continue;
        // The size is read before the vector is moved into the map on the next line. A database
        // whose comments are all deleted gets no entry.
        count += static_cast<std::int32_t>(copies.size());
        out[databaseID] = std::move(copies);
    }
    return count;
}

void Context::GetPatchelVisibilityFlags(const VNTPatchelID& patchel, std::map<std::int32_t, bool>& out) {
    std::set<std::int32_t> databases;
    GetGlobalState().CollectAcceptedDatabaseIDs(GetRestrictionFilter(), GetReportFilter(), databases);
    // A database where the Patchel is not found gets no entry, which keeps that case apart from
    // one found with the flag false.
    for (const std::int32_t databaseID : databases) {
        const PatchelHandle found = FindPatchelInDatabase(patchel, databaseID);
        if (!found.AtEnd()) out[databaseID] = found.GetCursor().CurrentFlags();
    }
}

// An activation counts as global unless its issuer is a known operator of that database who is not
// a master operator; without an issuer, or with one not found, it is global. The masthead comes
// from the session the user was found in.
bool Context::IsGlobalActivation(std::int32_t databaseID, const AnalysisActivation& activation) {
    if (!activation.GetSMIMEFields().HasIssuer()) return true;
    const UserHandle user = FindUser(databaseID, activation.GetSMIMEFields().GetIssuer());
    if (user.AtEnd()) return true;
    return IsMasterOperator(user.GetSession().GetActionSiteMasthead(), user->second);
}

void Context::FillActivationRow(const AnalysisActivation& activation, std::uint32_t activationID, bool global,
                                WebReportsAnalysis& row) {
    row.name = activation.GetName();
    row.global = global;
    row.activationNumber = static_cast<std::int32_t>(activationID);
    // An inactive activation stops here: the issuer and issue time stay as the caller's row had
    // them, while name, global and number are already set.
    if (!activation.IsActive()) {
        row.status = ActivationStatus::NotActivated;
        return;
    }
    row.status = global ? ActivationStatus::ActivatedGlobally : ActivationStatus::ActivatedLocally;
    if (activation.GetSMIMEFields().HasIssuer()) {
        row.issuer = activation.GetSMIMEFields().GetIssuer();
        row.hasIssueTime = activation.GetSMIMEFields().HasTimeIssued();
        row.issueTime = activation.GetSMIMEFields().GetTimeIssued();
    }
}

// Keeps each analysis's list in one of two forms: a single global row, or local rows with at most
// one for each issuer. A global row replaces the whole list unless an active global row issued
// later is there. A local row is dropped when an active global one is there, and otherwise
// competes only with its own issuer's row.
void Context::AddActivationRow(std::map<VNTPatchelID, std::vector<WebReportsAnalysis>>& rows,
                               const VNTPatchelID& analysis, const WebReportsAnalysis& row) {
    const auto found = rows.find(analysis);
    if (found == rows.end()) {
        rows[analysis] = {row};
        return;
    }
    std::vector<WebReportsAnalysis>& list = found->second;
    // The front is enough to test, because a global row is stored alone. The empty test comes
    // first, as front() on an empty list is undefined.
    const bool globalActiveFirst = !list.empty() && list.front().status == ActivationStatus::ActivatedGlobally;
    if (row.global) {
        if (globalActiveFirst && IssuedBefore(row, list.front())) return;
        list = {row};
        return;
    }
    if (globalActiveFirst) return;
    for (auto existing = list.begin(); existing != list.end(); ++existing) {
        if (existing->issuer != row.issuer) continue;
        // The later row wins and a tie keeps the existing one: against a row of 10:00, one of
        // 12:00 replaces it and one of 09:00 or 10:00 is dropped.
        if (!IssuedBefore(*existing, row)) return;
        // The erase invalidates the iterator, so the loop has to end at once; the new row then
        // goes to the end of the list.
        list.erase(existing);
        break;
    }
    list.push_back(row);
}
