/*
 * Gathers the Overview page's numbers and shapes them into chart nodes. The functions walk the
 * stores through the data context, read the totals from GetOverviewResultTotals, or do both. For a
 * time chart, a Collect function appends raw nodes tagged with their database and sorts them by
 * time; CreateOverviewGraphNodes then groups, classifies, sums and pads them. The vulnerability
 * chart takes another path: CollectComputerSeverities, CountComputerSeverities, then
 * CreateVulnerabilityNodes. History samples and current points are converted with the same zone
 * argument, 0, so they share one time line.
 */
#include "WebReports/Pages/Overview/OverviewDataInternal.h"

#include <cstdio>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Time/Clock.h"
#include "Store/Action/Action.h"
#include "Store/Action/ActionStore.h"
#include "Store/ActionResult/ActionResult.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Data/StoreWalks/AnalysisCursors.h"
#include "WebReports/Data/StoreWalks/RecordCursors.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Pages/Overview/OverviewTotals.h"
#include "WebReports/Pages/RelevancePages/ContentText.h"
#include "WebReports/Web/Charts/FlexChart.h"

namespace {

void LogDebug(const char* text) {
    if (LogManager::IsLogEnabled("debug")) LogStream("debug") << text;
}

// Group starts and ends, computer-group and management-rights actions are
// not reported.
bool IsReportableAction(const Action& action) {
    const std::int32_t kind = action.GetKind();
    // NotAnAction passes this test on purpose of the count below: CountActionsWithResults meets
    // multiple action groups under that kind and looks at their members.
    return kind != ActionKind::GroupStart && kind != ActionKind::GroupEnd && kind != ActionKind::ComputerGroup &&
           kind != ActionKind::ManagementRights;
}

// Only opens the walk and asks whether it is already at its end, so the cost does not grow with
// the number of results.
bool HasResults(WebReportsDataContext& context, std::int32_t databaseID, ActionID action) {
    return !context.BeginActionResults(databaseID, action).AtEnd();
}

// A multiple action group has results when one of its members has.
bool GroupHasResults(WebReportsDataContext& context, std::int32_t databaseID, ActionID group) {
    SessionsSnapshot snapshot;
    // Without a snapshot, or when the database is not in it, the group's members cannot be looked
    // up and the group counts as having no results.
    if (!context.GetSessions(snapshot) || snapshot.sessions == nullptr) return false;
    const auto session = snapshot.sessions->find(databaseID);
    if (session == snapshot.sessions->end()) return false;
    const ActionStore& store = session->second->GetActionStore();
    for (ActionID member : store.GetGroupMembers(group)) {
        // The group can list members that the store does not hold; these are skipped before their
        // results are asked for. The first member with a result settles the answer.
        if (store.HasAction(member) && HasResults(context, databaseID, member)) return true;
    }
    return false;
}

ZonedTime Now(Instant now) { return ZonedTime::FromInstant(now, 0); }

// A Patchel without a source severity gives an empty text, which SeverityIndex maps to 0,
// "Unclassified".
std::string Severity(const VNTPatchel& patchel) { return patchel.GetSourceSeverity().value_or(std::string()); }

}  // namespace

std::string SeverityDisplayName(int index) { return LocalizeText(SeverityName(index)); }

int SeverityIndex(const std::string& name) { return SeverityFromName(name); }

void GetTimePeriodStart(const std::string& period, ZonedTime& start, Instant now) {
    if (period == "Day")
        start = StartOfLastDay(now);
    else if (period == "Week")
        start = StartOfLast7Days(now);
    else if (period == "Month")
        start = StartOfLast30Days(now);
    else if (period == "SixMonth")
        start = StartOfLast26Weeks(now);
    else if (period == "Year")
        start = StartOfLast52Weeks(now);
}

// Keep these names in step with GetTimePeriodStart. That function passes over an unknown name
// silently, while this one throws, so a name added only there fails here.
TimeInterval GetTimePeriodInterval(const std::string& period) {
    if (period == "Day") return kOneHour;
    if (period == "Week" || period == "Month") return kOneDay;
    if (period == "SixMonth" || period == "Year") return kOneWeek;
    throw ExceptionPL("Unknown time interval unit.");
}

// Compares for exact equality, so an interval of two hours, for example, gets mode 0. The
// intervals GetTimePeriodInterval returns are all covered by the first two tests.
GraphLabelMode LabelModeOfInterval(TimeInterval interval) {
    if (interval == kOneHour) return 1;
    if (interval == kOneDay || interval == kOneWeek) return 2;
    return 0;
}

std::int32_t CountComputers(WebReportsDataContext& context) {
    LogDebug("Getting total number of computers...");
    return GetOverviewResultTotals(context)->computers;
}

std::int32_t CountActionsWithResults(WebReportsDataContext& context) {
    LogDebug("Getting total number of actions...");
    std::int32_t count = 0;
    for (WebReportsDataContext::ActionHandle handle = context.BeginActions(); !handle.AtEnd(); ++handle) {
        const Action& action = *handle->second;
        // These tests need only the action itself, so they come before the result lookups, which
        // open further walks for each action.
        if (!IsReportableAction(action) || !action.GetSMIMEFields().HasIssuer()) continue;
        const std::int32_t database = handle.GetDatabaseID();
        const bool counted = action.GetKind() == ActionKind::NotAnAction
                                 ? GroupHasResults(context, database, handle->first)
                                 : HasResults(context, database, handle->first);
        if (counted) ++count;
    }
    return count;
}

void CountSiteContent(WebReportsDataContext& context, std::set<VNTPatchelID>& patchels, std::int32_t& sites,
                      std::int32_t& tasks, std::int32_t& analyses) {
    LogDebug("Getting total number of patchels...");
    std::set<std::string> siteNames;
    std::set<VNTPatchelID> taskIDs;
    std::map<std::int32_t, std::set<VNTPatchelID>> analysisIDs;
    for (WebReportsDataContext::PatchelHandle handle = context.BeginPatchels(); !handle.AtEnd(); ++handle) {
        const VNTPatchel& patchel = *handle;
        // The flags belong to the cursor's current position, not to the Patchel, so they must be
        // read before the handle moves on. Zero flags leave the Patchel out.
        if (patchel.IsDeleted() || !handle.GetCursor().CurrentFlags()) continue;
        // Runs before the kind is looked at, so a site counts even if its content is of none of
        // the three kinds. Sites are told apart by display name: two with the same name count as
        // one.
        siteNames.insert(context.GetPatchelSiteDisplayName(patchel.GetPatchelID()));
        switch (patchel.GetKind()) {
            case PatchelKind::Patchel: patchels.insert(patchel.GetPatchelID()); break;
            case PatchelKind::Task: taskIDs.insert(patchel.GetPatchelID()); break;
            // Analyses are kept per database, unlike Patchels and tasks. An ID found in two
            // databases adds 2 to the analyses but would add only 1 to the tasks.
            case PatchelKind::Analysis: analysisIDs[handle.GetDatabaseID()].insert(patchel.GetPatchelID()); break;
            default: break;
        }
    }
    // The three counts are overwritten, whereas the caller's patchels set is added to and keeps
    // whatever it held before.
    sites = static_cast<std::int32_t>(siteNames.size());
    tasks = static_cast<std::int32_t>(taskIDs.size());
    analyses = 0;
    for (const auto& [database, ids] : analysisIDs) analyses += static_cast<std::int32_t>(ids.size());
}

void AddPatchelResultCounts(const VNTPatchelID& id, std::uint32_t relevantCount, std::uint32_t notRelevantCount,
                            PatchelCountMap& relevant, PatchelCountMap& notRelevant) {
    // Adds to what earlier calls stored: 3 and then 2 for the same Patchel make 5. A zero count
    // creates no entry, and CountOfPatchel reads a missing entry as 0.
    if (relevantCount > 0) relevant[id] += relevantCount;
    if (notRelevantCount > 0) notRelevant[id] += notRelevantCount;
}

void CollectIssueHistoryNodes(WebReportsDataContext& context, GraphLabelMode style, WebReportsGraphNodeList& nodes,
                              Instant now) {
    LogDebug("Getting all patchel history by severity...");
    for (WebReportsDataContext::PatchelHistoryHandle sample = context.BeginPatchelHistory(); !sample.AtEnd();
         ++sample) {
        // Each severity becomes a node of its own. A sample with Critical 4 and Low 9 gives two
        // nodes with the same time and database, which are brought together only by the later
        // grouping.
        for (const auto& [severity, count] : sample->second.Counts) {
            WebReportsGraphNodeTime node(ZonedTime::FromInstant(sample->first, 0), style);
            node.SetValue(severity, count);
            node.SetDatabase(sample.GetDatabaseID());
            nodes.AddTimeNode(node);
        }
    }
    // Holding the shared pointer in a local keeps the totals alive while the reference below
    // points into them.
    const std::shared_ptr<const OverviewResultTotals> totals = GetOverviewResultTotals(context);
    const std::map<std::int32_t, std::map<std::string, std::int32_t>>& current = totals->currentIssues;
    for (const auto& [database, counts] : current) {
        for (const auto& [severity, count] : counts) {
            WebReportsGraphNodeTime node(Now(now), style);
            node.SetValue(severity, count);
            node.SetDatabase(database);
            nodes.AddTimeNode(node);
        }
    }
    // The walk's samples and the current points were appended one after another, so the time order
    // the header promises is made here.
    nodes.SortByTime();
}

void CollectComputerCountNodes(WebReportsDataContext& context, GraphLabelMode style, WebReportsGraphNodeList& nodes,
                               Instant now) {
    for (WebReportsDataContext::ComputerHistoryHandle sample = context.BeginComputerHistory(); !sample.AtEnd();
         ++sample) {
        WebReportsGraphNodeTime node(ZonedTime::FromInstant(sample->first, 0), style);
        // Computer counts have no severity, so they go in as the node's default value and not
        // under a named series.
        node.SetDefaultValue(sample->second);
        node.SetDatabase(sample.GetDatabaseID());
        nodes.AddTimeNode(node);
    }
    const std::shared_ptr<const OverviewResultTotals> totals = GetOverviewResultTotals(context);
    for (const auto& [database, count] : totals->computersByDatabase) {
        WebReportsGraphNodeTime node(Now(now), style);
        node.SetDefaultValue(count);
        node.SetDatabase(database);
        nodes.AddTimeNode(node);
    }
    nodes.SortByTime();
}

std::vector<RemediatingAction> CollectRemediatingActions(WebReportsDataContext& context) {
    LogDebug("Getting all issues remediated by severity...");
    std::vector<RemediatingAction> actions;
    for (WebReportsDataContext::ActionHandle handle = context.BeginActions(); !handle.AtEnd(); ++handle) {
        const Action& action = *handle->second;
        if (!IsReportableAction(action) || !action.HasSourcePatchelID()) continue;
        // An action starts when it is issued.
        if (!action.GetSMIMEFields().HasTimeIssued()) continue;
        const std::int32_t database = handle.GetDatabaseID();
        std::int32_t fixed = 0;
        for (WebReportsDataContext::ActionResultHandle result = context.BeginActionResults(database, handle->first);
             !result.AtEnd(); ++result) {
            // Only results in state 3 count as remediated. An action with none of them gives no
            // point at all, which also spares it the Patchel lookup below.
            if (result->second->GetState() == 3) ++fixed;
        }
        if (fixed == 0) continue;
        std::string severity;
        // The source ID is resolved with the site context of the action's own session, and the
        // Patchel is then sought in that same database.
        const VNTPatchelID source = action.GetPatchelID(handle.GetSession().GetActionStore().GetContext().sites);
        const WebReportsDataContext::PatchelHandle patchel = context.FindPatchelInDatabase(source, database);
        // If the Patchel is not found the severity stays empty, but the action is still kept.
        // ClassifySeverityValues later adds its count to "Unclassified".
        if (!patchel.AtEnd()) severity = Severity(*patchel);
        actions.push_back({action.GetSMIMEFields().GetTimeIssued(), std::move(severity), database, fixed});
    }
    LogDebug("Done looping through all actions...");
    return actions;
}

void CollectRemediatedIssueNodes(WebReportsDataContext& context, WebReportsGraphNodeList& nodes,
                                 const ZonedTime& rangeStart, GraphLabelMode style) {
    const std::shared_ptr<const OverviewResultTotals> totals = GetOverviewResultTotals(context);
    for (const RemediatingAction& action : totals->remediatingActions) {
        // The range start must lie before the issue time, so earlier actions are dropped. There is
        // no upper limit here.
        if (!rangeStart.IsBefore(action.issued)) continue;
        WebReportsGraphNodeTime node(action.issued, style);
        node.SetValue(action.severity, action.fixed);
        node.SetDatabase(action.database);
        nodes.AddTimeNode(node);
    }
    nodes.SortByTime();
}

void CollectComputerSeverities(WebReportsDataContext& context, ComputerSeverityMap& severities) {
    LogDebug("Getting a list of all relevant patchels w/severity...");
    const std::shared_ptr<const OverviewResultTotals> totals = GetOverviewResultTotals(context);
    for (const auto& [database, computers] : totals->severities) {
        auto& kept = severities[database];
        for (const auto& [computer, severity] : computers) {
            const auto [entry, added] = kept.emplace(computer, severity);
            // The caller's map may already hold a severity for this computer, and the higher index
            // wins: "Important" (3) replaces "Low" (1), but not the reverse. On a tie the text
            // already there stays.
            if (!added && SeverityIndex(severity) > SeverityIndex(entry->second)) entry->second = severity;
        }
    }
}

SeverityComputerCounts CountComputerSeverities(const ComputerSeverityMap& severities) {
    SeverityComputerCounts counts{};
    // SeverityIndex gives 0 to 4, which keeps the index inside the five slots; unknown or empty
    // texts land in slot 0. A computer ID found in two databases counts twice.
    for (const auto& [database, computers] : severities)
        for (const auto& [computer, severity] : computers) ++counts[static_cast<std::size_t>(SeverityIndex(severity))];
    return counts;
}

void CreateVulnerabilityNodes(const SeverityComputerCounts& severities, std::int32_t computerTotal,
                              WebReportsGraphNodeList& nodes, std::int32_t counters[6]) {
    LogDebug("Creating vulnerability graph nodes...");
    std::int32_t counted = 0;
    for (std::size_t i = 0; i < severities.size(); ++i) {
        counters[i] = static_cast<std::int32_t>(severities[i]);
        counted += counters[i];
    }
    // Slots 0 to 4 were filled above, and the rest of the total goes to "None". With counts 0, 1,
    // 0, 1, 1 and a total of 6, this slot gets 3. The total must cover the same computers as the
    // counts, or the remainder means nothing.
    counters[5] = computerTotal - counted;
    for (int i = 0; i < 6; ++i) {
        char share[32];
        std::snprintf(share, sizeof share, "%.02f%%",
                      computerTotal != 0 ? static_cast<double>(counters[i]) / computerTotal * 100 : 0.0);
        nodes.AddStringNode(WebReportsGraphNodeString(SeverityName(i), counters[i], share));
    }
    nodes.BuildView();
    LogDebug("Done creating vulnerability graph nodes...");
}

void ClassifySeverityValues(WebReportsGraphNodeList& nodes, GraphLabelMode style) {
    WebReportsGraphNodeList classified;
    for (std::size_t i = 0; i < nodes.Size(); ++i) {
        const WebReportsGraphNodeTime& node = TimeNodeAt(nodes, i);
        // Values are sorted into a fresh node, so time, label and database have to be carried over
        // by hand. GroupByDatabase still needs the database afterwards.
        WebReportsGraphNodeTime sorted(node.GetTime(), style);
        sorted.SetLabel(node.GetLabel());
        sorted.SetDatabase(node.GetDatabase());
        double other = 0;
        for (const auto& [series, value] : node.GetValues()) {
            bool known = false;
            for (const char* name : {"Critical", "Important", "Moderate", "Low"})
                known = known || EqualsIgnoringCase(ConstData(series), ConstData(name));
            if (known)
                sorted.SetValue(series, value.value);
            else
                other += value.value;
        }
        // Critical 4, an empty name 3 and an unknown name 2 become Critical 4 and Unclassified 5.
        // A series already called "Unclassified" joins the same sum. A sum of zero adds no series.
        if (other != 0) sorted.SetValue("Unclassified", other);
        classified.AddTimeNode(sorted);
    }
    classified.BuildView();
    nodes.TakeOverNodes(std::move(classified));
}

void CreateOverviewGraphNodes(TimeInterval interval, const ZonedTime& rangeStart, const WebReportsGraphNodeList& source,
                              WebReportsGraphNodeList& target, bool severities, std::int32_t mergeKind, Instant now) {
    LogDebug("Create overview graph nodes...");
    const GraphLabelMode style = LabelModeOfInterval(interval);
    WebReportsGraphNodeList grouped;
    // The order matters: buckets are formed while nodes still carry their database, severities are
    // then classified per bucket, and only after that are the databases summed. The source list is
    // left unchanged.
    GroupByTimeInterval(source, interval, grouped, mergeKind, style);
    if (severities) ClassifySeverityValues(grouped, style);
    GroupByDatabase(grouped, target, interval, style);
    target.BuildView();
    // Comes last, once the summed buckets are in place, so that it can tell which times between
    // the range start and now have no node.
    FillEmptyTimeNodes(target, interval, rangeStart, Now(now), style);
    LogDebug("Done creating overview graph nodes...");
}
