/*
 * Builds the figures for the Overview from the result stores of the databases the user can read,
 * and hands them out through a kept copy. A request enters at GetOverviewResultTotals, and
 * MakeOverviewResultTotals does the walks when the kept copy cannot serve. It first lists the
 * usable databases, then passes that list to two walks with different rules: one goes column by
 * column, the other Patchel by Patchel. The top issues are chosen last, as they rank what the
 * earlier steps have filled in.
 */
#include "WebReports/Pages/Overview/OverviewTotalsInternal.h"

#include <set>
#include <vector>

#include "Store/Patchel/PatchelStore.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Data/StoreWalks/AnalysisCursors.h"
#include "WebReports/Data/StoreWalks/KeptByDataState.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Pages/RelevancePages/ContentText.h"

namespace {

// The static is constructed on first use, and both the totals and the counts of made and served go
// through this one object.
KeptByDataState<OverviewResultTotals>& KeptTotals() {
    static KeptByDataState<OverviewResultTotals> kept(16);
    return kept;
}

// A database whose results the walks read, with what the user sees of it.
struct ResultDatabase {
    std::int32_t id = 0;
    // The pointers are borrowed from the sessions and the context, so an entry must not outlive
    // the snapshot it was made from.
    const PatchelStore* patchels = nullptr;
    const PatchelResultTimeStore* results = nullptr;
    // Null here makes both walks pass over the database, so it adds nothing to the result figures.
    const VisibleComputerSet* computers = nullptr;
    const VisiblePatchelSet* visiblePatchels = nullptr;
};

// Lists the databases whose Patchel results are loaded and usable. Without sessions the list is
// empty and the walks over it count nothing.
std::vector<ResultDatabase> ResultDatabases(WebReportsDataContext& context, const SessionsSnapshot& snapshot) {
    std::vector<ResultDatabase> databases;
    if (snapshot.sessions == nullptr) return databases;
    StoreLoadFlags required{};
    required[StoreFlag::PatchelResults] = true;
    for (const auto& [id, session] : *snapshot.sessions) {
        if (!IsDatabaseUsableForIterator(context, id, required)) continue;
        databases.push_back({id, &session->GetPatchelStore(), &session->GetPatchelResultTimeStore(),
                             context.FindVisibleComputers(id), context.FindVisiblePatchels(id)});
    }
    return databases;
}

// Goes through the columns of each store, so a Patchel with columns in two databases is added once
// per database. Results of computers the user cannot see are left out before anything is counted.
void AddRemediationStatistics(const std::vector<ResultDatabase>& databases, OverviewResultTotals& totals) {
    for (const ResultDatabase& database : databases) {
        if (database.computers == nullptr) continue;
        const PatchelResultTimeStore& store = *database.results;
        for (PatchelResultTimeStore::ColumnNumber number = 0; number < store.GetColumnCount(); ++number) {
            const PatchelResultColumn& column = store.GetColumn(number);
            if (!IsPatchelColumnWalked(*database.patchels, database.visiblePatchels, column)) continue;
            std::uint32_t relevant = 0;
            std::uint32_t other = 0;
            for (const StoredPatchelResult& result : column.GetResults()) {
                if (!database.computers->ContainsIndex(result.GetComputerIndex())) continue;
                const auto lastRelevant = static_cast<std::uint32_t>(result.LastRelevant);
                const auto lastNonRelevant = static_cast<std::uint32_t>(result.LastNonRelevant);
                // Both times must be set and the relevance must have ended later: 100 and 160 add
                // one remediation and 60 seconds, while 160 and 100 add nothing. The strict
                // comparison also keeps the unsigned subtraction from wrapping.
                if (lastRelevant != 0 && lastNonRelevant != 0 && lastRelevant < lastNonRelevant) {
                    ++totals.remediations;
                    totals.remediationSeconds += lastNonRelevant - lastRelevant;
                }
                // A result counts here whether or not it was a remediation, so the two counters
                // together give the column's visible results.
                ++(result.IsRelevant() ? relevant : other);
            }
            totals.relevantResults += static_cast<std::int32_t>(relevant);
            AddPatchelResultCounts(column.GetPatchel(), relevant, other, totals.relevant, totals.notRelevant);
        }
    }
}

// Finds the relevant results per severity text and each computer's highest severity in one walk
// over the Patchels. The handle can reach an ID more than once, and the two figures differ in
// which record they accept, hence two sets.
void AddSeverityTotals(WebReportsDataContext& context, const std::vector<ResultDatabase>& databases,
                       OverviewResultTotals& totals) {
    // Per database, the most severe index of each computer (by computer
    // index; -1 none yet).
    std::vector<std::vector<std::int8_t>> most(databases.size());
    // The tables are indexed directly by computer index. Starting at -1 lets severity index 0 be
    // recorded too, since only a greater value replaces the kept one.
    for (std::size_t i = 0; i < databases.size(); ++i)
        most[i].assign(databases[i].results->GetComputerIndex().GetTableSize(), -1);
    std::set<VNTPatchelID> counted;  // the issues' walk: Patchels proper, not deleted
    std::set<VNTPatchelID> ranked;   // the severities' walk: every visible Patchel's first record
    for (WebReportsDataContext::PatchelHandle handle = context.BeginPatchels(); !handle.AtEnd(); ++handle) {
        const VNTPatchel& patchel = *handle;
        const VNTPatchelID id = patchel.GetPatchelID();
        const bool isPatchel = patchel.GetKind() == PatchelKind::Patchel;
        // The insert comes last, so a deleted record does not use up the ID. If an ID comes first
        // deleted and then live, the first record ranks the severities and the second counts the
        // issues.
        const bool countIssues = isPatchel && !patchel.IsDeleted() && counted.insert(id).second;
        // Here the insert comes first: whatever the kind of the first record, it takes the ID, and
        // later records no longer rank.
        const bool rank = ranked.insert(id).second && isPatchel;
        if (!countIssues && !rank) continue;
        const std::string severity = patchel.GetSourceSeverity().value_or(std::string());
        const auto severityIndex = static_cast<std::int8_t>(SeverityFromName(severity));
        for (std::size_t i = 0; i < databases.size(); ++i) {
            const ResultDatabase& database = databases[i];
            // The column is looked up in every database, so the severity of the accepted record
            // applies to the Patchel's results in all of them.
            const PatchelResultColumn* column = database.results->FindColumn(id);
            if (column == nullptr || database.computers == nullptr) continue;
            std::int32_t relevant = 0;
            for (const StoredPatchelResult& result : column->GetResults()) {
                if (!result.IsRelevant() || !database.computers->ContainsIndex(result.GetComputerIndex())) continue;
                ++relevant;
                // A computer index past the table still counts as a relevant result but gets no
                // severity.
                if (result.GetComputerIndex() >= most[i].size()) continue;
                std::int8_t& kept = most[i][result.GetComputerIndex()];
                if (rank && severityIndex > kept) kept = severityIndex;
            }
            // The test for zero matters because the subscripts would otherwise create an empty
            // entry for the database and severity.
            if (countIssues && relevant != 0) totals.currentIssues[database.id][severity] += relevant;
        }
    }
    for (std::size_t i = 0; i < databases.size(); ++i) {
        for (std::uint32_t index = 0; index < most[i].size(); ++index) {
            // Computers still at -1 had no relevant Patchel and get no entry in the severities.
            if (most[i][index] < 0) continue;
            totals.severities[databases[i].id].emplace(databases[i].results->GetComputerOfIndex(index),
                                                       SeverityName(most[i][index]));
        }
    }
}

OverviewResultTotals MakeOverviewResultTotals(WebReportsDataContext& context) {
    OverviewResultTotals totals;
    SessionsSnapshot snapshot;
    // Without a snapshot the result is the default one, with zero counts and empty lists.
    if (!context.GetSessions(snapshot)) return totals;
    // The snapshot stays in scope until the return, as the list points into its sessions.
    const std::vector<ResultDatabase> databases = ResultDatabases(context, snapshot);
    AddRemediationStatistics(databases, totals);
    AddSeverityTotals(context, databases, totals);
    // Must follow AddSeverityTotals, which fills the map counted here.
    totals.severityComputers = CountComputerSeverities(totals.severities);
    for (WebReportsDataContext::ComputerHandle computer = context.BeginComputers(); !computer.AtEnd(); ++computer) {
        ++totals.computers;
        ++totals.computersByDatabase[computer.GetDatabaseID()];
    }
    std::set<VNTPatchelID> patchels;
    CountSiteContent(context, patchels, totals.sites, totals.tasks, totals.analyses);
    // The set gives the IDs without duplicates and in ascending order, which also settles ties
    // among the top issues.
    totals.patchels.assign(patchels.begin(), patchels.end());
    totals.actionsWithResults = CountActionsWithResults(context);
    totals.remediatingActions = CollectRemediatingActions(context);
    totals.topIssues = ChooseTopIssues(context, totals.patchels, totals.relevant);
    return totals;
}

}  // namespace

// Ranks all the given Patchels first and filters afterwards. With 9 affected for a Low, 7 for an
// Important and 2 for a Critical Patchel, the Low one sorts first but is dropped, and the result
// is the Important, then the Critical one.
std::vector<VNTPatchelID> ChooseTopIssues(WebReportsDataContext& context, std::vector<VNTPatchelID> patchels,
                                          const PatchelCountMap& relevant) {
    struct Ranked {
        VNTPatchelID id;
        std::uint32_t affected = 0;
        std::string severity;
        int rank = 0;
        bool found = false;
    };
    std::vector<Ranked> rows;
    rows.reserve(patchels.size());
    for (const VNTPatchelID& id : patchels) {
        Ranked row{id, CountOfPatchel(relevant, id)};
        const WebReportsDataContext::PatchelHandle patchel = context.FindPatchel(id);
        // An ID the context does not find keeps its row with an empty severity, and the filter
        // below drops it.
        if (!patchel.AtEnd()) {
            row.found = true;
            row.severity = patchel->GetSourceSeverity().value_or(std::string());
        }
        row.rank = SeverityIndex(row.severity);
        rows.push_back(std::move(row));
    }
    // Returning false for equal rows leaves their order to the stable sort, so the caller's order
    // decides.
    std::stable_sort(rows.begin(), rows.end(), [](const Ranked& a, const Ranked& b) {
        if (a.affected != b.affected) return a.affected > b.affected;
        if (a.rank != b.rank) return a.rank > b.rank;
        if (a.rank == 0) return CompareSortValues(a.severity, b.severity) > 0;
        return false;
    });
    std::vector<VNTPatchelID> top;
    for (const Ranked& row : rows) {
        // The limit counts accepted rows, so skipped ones take none of the ten places.
        if (top.size() == 10) break;
        if (!row.found || row.affected == 0) continue;
        // A Patchel without a severity shows as "<Unclassified>": never a top issue.
        if (row.severity != "Critical" && row.severity != "Important") continue;
        top.push_back(row.id);
    }
    return top;
}

// The walks sit inside the lambda, so a request served from the kept copy runs none of them.
// Callers share the object and get it as const.
std::shared_ptr<const OverviewResultTotals> GetOverviewResultTotals(WebReportsDataContext& context) {
    return KeptTotals().Get(context, "overview", [&] { return MakeOverviewResultTotals(context); });
}

OverviewTotalsCounts GetOverviewTotalsCounts() { return {KeptTotals().CountMade(), KeptTotals().CountServed()}; }
