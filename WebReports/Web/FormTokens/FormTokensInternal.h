#pragma once
// The parts of FormTokens that only its own file and its tests use; not for
// other production code.

#include "WebReports/Web/FormTokens/FormTokens.h"

// The token of the request's login ("" for a request without one, such as a
// saved-report code).
std::string GetFormToken(const WebReportsDataContext& context);
