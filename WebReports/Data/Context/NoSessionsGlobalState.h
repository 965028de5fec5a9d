#pragma once
// The global state of a server that keeps no database sessions: nothing is
// registered or loaded. Everything that needs no session (errors, history,
// stored parameters, long URLs) works as in the real state.

#include "WebReports/Data/Context/WebReportsGlobalState.h"

class NoSessionsGlobalState : public WebReportsGlobalState {};
