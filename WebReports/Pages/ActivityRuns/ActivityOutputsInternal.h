#pragma once
// The parts of ActivityOutputs that only its own file and its tests use; not
// for other production code.

#include "WebReports/Pages/ActivityRuns/ActivityOutputs.h"

// With "LimitArchiveOn": removes the run folders beyond the limit of
// "LimitArchiveType", newest kept first ("time": older than
// "LimitArchiveTime" seconds; "space": beyond "LimitArchiveSpace" MB of files;
// "count": beyond "LimitArchiveCount" folders). Never fails.
void LimitActivityArchive(const ScheduledActivity& activity);
