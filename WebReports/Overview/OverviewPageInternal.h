#pragma once
// The parts of OverviewPage that only its own file and its tests use; not for
// other production code.

#include "WebReports/Overview/OverviewPage.h"

void ServeOverviewPage(PageContext& context);

// The same at a given moment (the charts' ranges end there).
void ServeOverviewPage(PageContext& context, Instant now);
