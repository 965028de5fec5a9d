#pragma once
// The data points of the history pages: the relevant issue samples of every
// database as time nodes ("RF" relevant Patchels, "TC" total computers), the
// relevant Patchels per computer, the changes of a Patchel's affected
// ("2Sure") and regressed ("1Unsure") computers and their running totals,
// and the table that shows a node list as rows.

#include <cstdint>
#include <string_view>

#include "Sharewell/Time/ZonedTime.h"
#include "WebReports/Data/StoreWalks/PageRows.h"
#include "WebReports/Web/Charts/GraphNodes.h"
#include "WebReports/Web/ReportCore/ResultTables.h"

class ReportProgress;
class ResultPager;
class WebReportsDataContext;
struct ReportTableContext;

// Value keys of the history nodes.
inline constexpr char kRelevantPatchelsKey[] = "RF";
inline constexpr char kTotalComputersKey[] = "TC";
inline constexpr char kAffectedKey[] = "2Sure";
inline constexpr char kRegressedKey[] = "1Unsure";

// A default ZonedTime (1970-01-01 00:00:00 at offset 0) stands for a bound
// that is not given.
bool IsHistoryTimeSet(const ZonedTime& time);

// One node per relevant issue sample of every database (database by
// database, each in increasing time) inside the inclusive bounds, when the
// same database holds a computer count at exactly that time; an unset
// bound becomes the earliest or latest sample time seen. The list's view is
// built.
void CollectRelevantIssueNodes(WebReportsDataContext& context, GraphLabelMode style, ZonedTime& start, ZonedTime& end,
                               WebReportsGraphNodeList& nodes);

// Every node with both "RF" and "TC" keeps only its default value RF / TC
// (0 when TC is 0); other nodes stay as they are.
void AverageRelevantPerComputer(WebReportsGraphNodeList& nodes);

// The changes of the affected and regressed counts that the first and last
// relevance and the last remediation of each result imply (results without
// a first or last relevance give none). The list's view is built.
void CollectPatchelStateChanges(GraphLabelMode style, const PatchelComputerPairs& pairs,
                                WebReportsGraphNodeList& changes);

// The running totals of the changes (never below 0), one node per change
// node inside the inclusive bounds, each with both totals. The view is
// built.
void MakeRunningTotals(const WebReportsGraphNodeList& changes, const ZonedTime& start, const ZonedTime& end,
                       GraphLabelMode style, WebReportsGraphNodeList& totals);

// The columns of the history tables over data points (their headings are
// the pages' own, written plain, the rows in the points' order): 2 the
// names of the databases a combined point lists, 10 "RF", 22 "TC", 36 the
// date text, 43 RF / TC ("%.02f", or "(No computers for this time)"), 44
// "2Sure", 45 "1Unsure".
using GraphNodeTable = ColumnTable<GraphNodePointer, ReportTableContext>;
const GraphNodeTable& GraphNodeColumns();
