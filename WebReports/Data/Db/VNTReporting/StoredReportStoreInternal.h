#pragma once
// The parts of StoredReportStore that only its own file and its tests use; not for
// other production code.

#include "WebReports/Data/Db/VNTReporting/StoredReportStore.h"

// The leaf name of a file name as a stored report keeps it: what follows the
// last "/" or "\"; "" for a name that is empty, "." or "..".
std::string ReportFileLeafName(std::string_view name);
