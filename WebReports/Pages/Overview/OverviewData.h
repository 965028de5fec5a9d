#pragma once
// What the Overview page shows, gathered at request time from the stores of
// every database the user may see (through the data context's walks):
// site-content totals, actions with results, the mean time to remediate,
// per-Patchel relevant and not-relevant counts, and the series of its four
// charts (Total Issues "TI", Total Number of Computers "CT", Issues
// Remediated "RI", Computer Vulnerability Status "CV"), shaped into buckets
// by time period.

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Database/Objects/StoreIdentities.h"
#include "Sharewell/Time/Instant.h"
#include "Sharewell/Time/ZonedTime.h"
#include "WebReports/Web/Charts/GraphNodes.h"

class WebReportsDataContext;
struct VNTPatchelIDLess;

// Per Patchel a count of its results.
using PatchelCountMap = std::unordered_map<VNTPatchelID, std::uint32_t>;
// The Patchel's count, 0 when it has none.
inline std::uint32_t CountOfPatchel(const PatchelCountMap& counts, const VNTPatchelID& id) {
    const auto found = counts.find(id);
    return found == counts.end() ? 0 : found->second;
}
// Per database, each computer's most severe relevant Patchel's severity text.
using ComputerSeverityMap = std::map<std::int32_t, std::unordered_map<ComputerID, std::string>>;
// The computers of each severity index (SeverityIndex, 0 to 4) of their most
// severe relevant Patchel, over every database.
using SeverityComputerCounts = std::array<std::uint32_t, 5>;
SeverityComputerCounts CountComputerSeverities(const ComputerSeverityMap& severities);

// A reportable action with a source Patchel and an issue time that
// remediated results: the Issues Remediated chart's raw point.
struct RemediatingAction {
    ZonedTime issued;
    std::string severity;  // its source Patchel's, empty when unknown
    std::int32_t database = 0;
    std::int32_t fixed = 0;  // its results in state 3
};

// Severity indexes (SeverityName, Pages/RelevancePages/ContentText.h): 0
// "Unclassified", 1 "Low", 2 "Moderate", 3 "Important", 4 "Critical", 5
// "None". The translated name, in the page encoding.
std::string SeverityDisplayName(int index);
// "Critical" 4, "Important" 3, "Moderate" 2, "Low" 1, anything else 0
// (exact, case-sensitive).
int SeverityIndex(const std::string& name);

// "Day", "Week", "Month", "SixMonth", "Year": the start of the range (other
// names leave the time as it was) and the grouping interval (ExceptionPL
// "Unknown time interval unit." for other names).
void GetTimePeriodStart(const std::string& period, ZonedTime& start, Instant now);
TimeInterval GetTimePeriodInterval(const std::string& period);

std::int32_t CountComputers(WebReportsDataContext& context);
// Reportable actions with an issuer that have a result (a multiple action
// group counts once when a member has one).
std::int32_t CountActionsWithResults(WebReportsDataContext& context);
// The Patchels (kind 0) that are neither deleted nor hidden, and the
// distinct sites, tasks and (per database) analyses.
void CountSiteContent(WebReportsDataContext& context, std::set<VNTPatchelID>& patchels, std::int32_t& sites,
                      std::int32_t& tasks, std::int32_t& analyses);
void AddPatchelResultCounts(const VNTPatchelID& id, std::uint32_t relevantCount, std::uint32_t notRelevantCount,
                            PatchelCountMap& relevant, PatchelCountMap& notRelevant);

// The actions that remediated results, in the action walk's order.
std::vector<RemediatingAction> CollectRemediatingActions(WebReportsDataContext& context);

// The raw series, one time node per sample and database, in time order
// (the current points and the remediating actions from the kept totals,
// OverviewTotals.h).
void CollectIssueHistoryNodes(WebReportsDataContext& context, GraphLabelMode style, WebReportsGraphNodeList& nodes,
                              Instant now);
void CollectComputerCountNodes(WebReportsDataContext& context, GraphLabelMode style, WebReportsGraphNodeList& nodes,
                               Instant now);
void CollectRemediatedIssueNodes(WebReportsDataContext& context, WebReportsGraphNodeList& nodes,
                                 const ZonedTime& rangeStart, GraphLabelMode style);
// The six counters (by severity index; "None" is the total less the
// computers with a severity) and one string node per severity.
void CreateVulnerabilityNodes(const SeverityComputerCounts& severities, std::int32_t computerTotal,
                              WebReportsGraphNodeList& nodes, std::int32_t counters[6]);

// A raw series shaped for a chart: per database into buckets of the
// interval (by the merge kind), severities classified when asked, the
// databases summed, laid on a grid from the range start to now.
void CreateOverviewGraphNodes(TimeInterval interval, const ZonedTime& rangeStart, const WebReportsGraphNodeList& source,
                              WebReportsGraphNodeList& target, bool severities, std::int32_t mergeKind, Instant now);
