/*
 * Turns stored history into graph points and table cells. One path pairs each database's issue
 * samples with the computer count held at the same time, and a later step can reduce each such
 * point to a quotient. The other path turns the relevance times of each result into plus and minus
 * steps, which must be collected before they can be summed into running totals. The collecting and
 * summing functions build the list's view as their last step, after all nodes are added. The table
 * columns read the nodes back through the same value keys that these functions set.
 */
#include "WebReports/Pages/IssueReports/HistoryGraphs.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Store/Computer/HistoricalStores.h"
#include "WebReports/Base/ReportProgress/ProgressRegistry.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/RecordCursors.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ResultTables.h"
#include "WebReports/Web/ReportCore/RowWriters.h"

// The test is equality with a default ZonedTime, so a bound that really lies at that instant also
// counts as not given.
bool IsHistoryTimeSet(const ZonedTime& time) { return !(time == ZonedTime{}); }

void CollectRelevantIssueNodes(WebReportsDataContext& context, GraphLabelMode style, ZonedTime& start, ZonedTime& end,
                               WebReportsGraphNodeList& nodes) {
    // Both flags are taken before the loop and stay fixed, because an unset bound is written only
    // after all samples have been seen.
    const bool startGiven = IsHistoryTimeSet(start);
    const bool endGiven = IsHistoryTimeSet(end);
    bool earliestSeen = false;
    bool latestSeen = false;
    ZonedTime earliest;
    ZonedTime latest;
    for (WebReportsDataContext::PatchelHistoryHandle sample = context.BeginPatchelHistory(); !sample.AtEnd();
         ++sample) {
        const ZonedTime time = ZonedTime::FromInstant(sample->first, 0);
        bool passes = true;
        // Without a start, every sample can lower the earliest time, even one that is then dropped
        // by the end bound or for lack of a computer count. The seen flag lets the first sample in
        // unconditionally; otherwise the default 1970 value would stay the earliest for all later
        // samples.
        if (!startGiven) {
            if (!earliestSeen || time.IsBefore(earliest)) earliest = time;
            earliestSeen = true;
        } else if (time.IsBefore(start)) {
            passes = false;
        }
        if (!endGiven) {
            if (!latestSeen || latest.IsBefore(time)) latest = time;
            latestSeen = true;
        } else if (end.IsBefore(time)) {
            passes = false;
        }
        if (!passes) continue;
        const std::int32_t database = sample.GetDatabaseID();
        const WebReportsDataContext::ComputerHistoryHandle computers =
            context.FindComputerHistory(database, sample->first);
        if (computers.AtEnd()) continue;
        WebReportsGraphNodeTime node(time, style);
        node.SetValue(kRelevantPatchelsKey, static_cast<double>(GetHistoricalPatchelTotal(sample->second)));
        node.SetValue(kTotalComputersKey, static_cast<double>(computers->second));
        node.SetDatabase(database);
        nodes.AddTimeNode(node);
    }
    // Given bounds are never changed, and with no samples at all an unset bound stays unset.
    if (earliestSeen) start = earliest;
    if (latestSeen) end = latest;
    nodes.BuildView();
}

// Works in place on the nodes that CollectRelevantIssueNodes fills: 30 relevant over 120 computers
// leaves a default value of 0.25. The quotient must be computed before ClearValues, which drops
// both of its inputs.
void AverageRelevantPerComputer(WebReportsGraphNodeList& nodes) {
    for (std::size_t index = 0; index < nodes.Size(); ++index) {
        WebReportsGraphNode& node = *nodes.At(index);
        if (!node.HasValue(kRelevantPatchelsKey) || !node.HasValue(kTotalComputersKey)) continue;
        const double computers = node.GetValue(kTotalComputersKey);
        const double average = computers == 0 ? 0.0 : node.GetValue(kRelevantPatchelsKey) / computers;
        node.ClearValues();
        node.SetDefaultValue(average);
    }
}

namespace {

// Adds one node holding all the given steps, so two counts that change at the same moment can
// share a node. The steps are signed differences, not totals; MakeRunningTotals adds them up.
void AddChange(WebReportsGraphNodeList& changes, std::int32_t seconds, GraphLabelMode style,
               std::initializer_list<std::pair<const char*, double>> values) {
    WebReportsGraphNodeTime node(ZonedTimeFromSeconds(seconds), style);
    for (const auto& [key, value] : values) node.SetValue(key, value);
    changes.AddTimeNode(node);
}

}  // namespace

// Each result adds its own steps, without looking at other results. Relevant once at 100 and
// remediated at 200 gives affected +1 at 100 and affected -1 at 200. The lists are walked by
// Patchel, so the steps are not added in time order across results.
void CollectPatchelStateChanges(GraphLabelMode style, const PatchelComputerPairs& pairs,
                                WebReportsGraphNodeList& changes) {
    for (const auto& [patchel, records] : pairs) {
        for (const PatchelComputerPair& record : records) {
            const std::int32_t first = record.firstBecameRelevant;
            const std::int32_t last = record.lastBecameRelevant;
            const std::int32_t remediated = record.lastBecameNonrelevant;
            if (first == 0 || last == 0) continue;
            if (first == last) {
                // Relevant once: affected from then until remediated.
                AddChange(changes, first, style, {{kAffectedKey, 1}});
                if (remediated != 0) AddChange(changes, remediated, style, {{kAffectedKey, -1}});
                continue;
            }
            // Relevant more than once: from the first relevance the state is
            // uncertain until the last relevance is known.
            AddChange(changes, first, style, {{kRegressedKey, 1}});
            // Take a first relevance at 100 and a last one at 300. If still relevant and
            // remediated at 200, regressed goes +1 at 100 and -1 at 200, and affected goes +1 at
            // 300. If no longer relevant and remediated at 400, affected goes +1 and regressed -1
            // together at 300, then affected -1 at 400.
            if (record.relevant)
                AddChange(changes, last, style, {{kAffectedKey, 1}});
            else
                AddChange(changes, last, style, {{kAffectedKey, 1}, {kRegressedKey, -1}});
            // Zero means that no remediation time is held, so no step is added for it.
            if (remediated != 0) {
                if (record.relevant)
                    AddChange(changes, remediated, style, {{kRegressedKey, -1}});
                else
                    AddChange(changes, remediated, style, {{kAffectedKey, -1}});
            }
        }
    }
    changes.BuildView();
}

// Sums the changes in index order, so they must already stand in time order. Unlike in
// CollectRelevantIssueNodes, an unset bound is not filled in; it just leaves that side open.
void MakeRunningTotals(const WebReportsGraphNodeList& changes, const ZonedTime& start, const ZonedTime& end,
                       GraphLabelMode style, WebReportsGraphNodeList& totals) {
    const bool startGiven = IsHistoryTimeSet(start);
    const bool endGiven = IsHistoryTimeSet(end);
    std::int64_t affected = 0;
    std::int64_t regressed = 0;
    for (std::size_t index = 0; index < changes.Size(); ++index) {
        const WebReportsGraphNodeTime& change = TimeNodeAt(changes, index);
        if (change.HasValue(kAffectedKey)) {
            affected += static_cast<std::int64_t>(change.GetValue(kAffectedKey));
            // The floor applies after each step, not to the final sum, so order matters: -1 then
            // +1 gives 1, while +1 then -1 gives 0.
            if (affected < 0) affected = 0;
        }
        if (change.HasValue(kRegressedKey)) {
            regressed += static_cast<std::int64_t>(change.GetValue(kRegressedKey));
            if (regressed < 0) regressed = 0;
        }
        const ZonedTime& time = change.GetTime();
        // The bounds are tested only after the step is added. A result affected before the start
        // is thus already part of the first total shown: +1 before the start and +1 after it gives
        // 2 at the later node.
        if ((startGiven && time.IsBefore(start)) || (endGiven && end.IsBefore(time))) continue;
        WebReportsGraphNodeTime total(time, style);
        total.SetValue(kAffectedKey, static_cast<double>(affected));
        total.SetValue(kRegressedKey, static_cast<double>(regressed));
        totals.AddTimeNode(total);
    }
    totals.BuildView();
}

namespace {

// The cast cuts off any fraction, which loses nothing for whole counts stored as doubles.
Html IntegerText(const WebReportsGraphNode& node, const char* key) {
    return Html::Number(static_cast<long long>(node.GetValue(key)));
}

// The names of the databases a combined node lists ("1, 3").
std::string DatabaseNames(WebReportsDataContext& context, const std::string& ids) {
    std::string names;
    std::size_t position = 0;
    // For "1, 3" the first pass reads "1" and skips the comma and blank; the second finds no
    // comma, takes the rest, "3", and moves past the end. A trailing comma adds no empty name.
    while (position < ids.size()) {
        std::size_t comma = ids.find(',', position);
        if (comma == std::string::npos) comma = ids.size();
        const std::string id = ids.substr(position, comma - position);
        if (!names.empty()) names += ", ";
        names += context.GetDatabaseName(static_cast<std::int32_t>(std::strtol(id.c_str(), nullptr, 10)));
        position = comma + 1;
        while (position < ids.size() && ids[position] == ' ') ++position;
    }
    return names;
}

}  // namespace

const GraphNodeTable& GraphNodeColumns() {
    using Row = GraphNodePointer;
    using Table = ReportTableContext;
    // The lambda keeps only the key's pointer, so the key must outlive the table; the constants
    // passed below do.
    const auto integer = [](std::int32_t kind, const char* key) {
        return GraphNodeTable::Column{
            kind, "", true, [key](const Table&, const Row& node) { return IntegerText(*node, key); }, {}};
    };
    // Built once, on the first call, and then shared, so cells must take everything that depends
    // on the request from the table context they are given.
    static const GraphNodeTable columns({
        {ColumnKind::kDatabase,
         "Databases",
         true,
         [](const Table& t, const Row& node) {
             return t.writer.Escaped(DatabaseNames(t.dataContext, node->GetLabel()));
         },
         {}},
        integer(ColumnKind::kAffected, kRelevantPatchelsKey),
        integer(ColumnKind::kAdministrableComputers, kTotalComputersKey),
        {ColumnKind::kNextTimeOrDate,
         "Date",
         true,
         [](const Table& t, const Row& node) { return t.writer.Escaped(node->GetKeyText()); },
         {}},
        {ColumnKind::kRelevantPerComputer,
         "Relevant Patchels per Computer",
         true,
         [](const Table& t, const Row& node) {
             const double relevant = node->GetValue(kRelevantPatchelsKey);
             const double computers = node->GetValue(kTotalComputersKey);
             // Avoids a division by zero and shows a text, where AverageRelevantPerComputer yields
             // 0. The text is localized when the cell is written, not when the shared table is
             // built.
             if (computers == 0) return t.writer.Escaped(LocalizeText("(No computers for this time)"));
             return Html::Fixed(relevant / computers, 2);
         },
         {}},
        integer(ColumnKind::kAffectedHistory, kAffectedKey),
        integer(ColumnKind::kRegressed, kRegressedKey),
    });
    return columns;
}
