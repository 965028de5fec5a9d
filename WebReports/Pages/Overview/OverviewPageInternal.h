#pragma once
// The parts of OverviewPage that only its own file and its tests use; not for
// other production code.

#include "Sharewell/Time/Instant.h"
#include "WebReports/Pages/Overview/OverviewPage.h"

struct PageContext;

void ServeOverviewPage(PageContext& context);

// The same at a given moment (the charts' ranges end there).
void ServeOverviewPage(PageContext& context, Instant now);
