#pragma once
// The parts of OverviewTotals that only its own file and its tests use; not for
// other production code.

#include "WebReports/Pages/Overview/OverviewTotals.h"

OverviewTotalsCounts GetOverviewTotalsCounts();
