#pragma once
// The Overview's totals over every Patchel result the user may see: per
// Patchel its relevant and other results, the remediations with their time,
// the relevant results of each severity per database (the charts' current
// point) and each computer's most severe relevant Patchel. Made in one pass
// over the result columns, with the computer counts and the remediating
// actions, and kept for the state they were made from
// (WebReports/Data/StoreWalks/KeptByDataState.h), so an Overview asked again while
// nothing changed reads them instead of walking millions of results.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "WebReports/Pages/Overview/OverviewData.h"

class WebReportsDataContext;

struct OverviewResultTotals {
    // As the walk over every Patchel's results counts them: Patchels proper
    // shown globally, computers the user may see.
    PatchelCountMap relevant;
    PatchelCountMap notRelevant;
    std::int64_t remediationSeconds = 0;  // summed over the remediations
    std::int64_t remediations = 0;        // results whose last relevance ended later
    std::int32_t relevantResults = 0;
    // As the walks over the user's Patchels count them, each Patchel once
    // (by the first database that shows it): relevant results per database
    // and severity text (not deleted Patchels), and each computer's most
    // severe relevant Patchel.
    std::map<std::int32_t, std::map<std::string, std::int32_t>> currentIssues;
    ComputerSeverityMap severities;
    // The computers of each most severe Patchel's severity (the pie's slices).
    SeverityComputerCounts severityComputers{};
    // The computers the user may see, as the computer walk counts them, in
    // all and per database (the computer chart's current point).
    std::int32_t computers = 0;
    std::map<std::int32_t, std::int32_t> computersByDatabase;
    // The Issues Remediated chart's actions (CollectRemediatingActions).
    std::vector<RemediatingAction> remediatingActions;
    // The site content the user may see (CountSiteContent) and the actions
    // with results (CountActionsWithResults).
    std::vector<VNTPatchelID> patchels;
    std::int32_t sites = 0;
    std::int32_t tasks = 0;
    std::int32_t analyses = 0;
    std::int32_t actionsWithResults = 0;
    // The top issues table's rows: at most ten affected Critical or
    // Important Patchels, by affected computers, then severity.
    std::vector<VNTPatchelID> topIssues;
};

// The rows of the top issues table among the Patchels, by the relevant
// counts: by affected computers, largest first; then by severity, highest
// first (two unranked severities by their texts, descending); else the
// list's order; only affected Critical or Important ones, at most ten.
std::vector<VNTPatchelID> ChooseTopIssues(WebReportsDataContext& context, std::vector<VNTPatchelID> patchels,
                                          const PatchelCountMap& relevant);

std::shared_ptr<const OverviewResultTotals> GetOverviewResultTotals(WebReportsDataContext& context);

// How the totals were served so far (for the tests).
struct OverviewTotalsCounts {
    std::uint64_t made = 0;
    std::uint64_t served = 0;
};
