#pragma once
// The parts of OverviewData that only its own file and its tests use; not for
// other production code.

#include "WebReports/Pages/Overview/OverviewData.h"

// Each node's values under "Critical", "Important", "Moderate" and "Low"
// (any case) stay; all others are summed under "Unclassified".
void ClassifySeverityValues(WebReportsGraphNodeList& nodes, GraphLabelMode style);

void CollectComputerSeverities(WebReportsDataContext& context, ComputerSeverityMap& severities);

// 1 for exactly an hour, 2 for exactly a day or a week, else 0.
GraphLabelMode LabelModeOfInterval(TimeInterval interval);
