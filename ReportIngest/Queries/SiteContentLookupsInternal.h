#pragma once
// The parts of SiteContentLookups that only its own file and its tests use; not for
// other production code.

#include "ReportIngest/Queries/SiteContentLookups.h"

// The text with every "'" doubled.
std::string EscapeSQLQuotes(std::string_view text);
