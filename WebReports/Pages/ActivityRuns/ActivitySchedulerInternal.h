#pragma once
// The parts of ActivityScheduler that only its own file and its tests use; not
// for other production code.

#include "WebReports/Pages/ActivityRuns/ActivityScheduler.h"

class WebReportsGlobalState;
class WebReportsODBCDatabase;

// One cycle; `refreshed` says that a refresh of the sessions finished since
// the last. An activity deleted meanwhile is logged and skipped; any other
// failure ends the cycle (the scheduling thread logs it).
void RunDueScheduledActivities(WebReportsGlobalState& globalState, WebReportsODBCDatabase& reportingDatabase,
                               bool refreshed);
