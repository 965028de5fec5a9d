#pragma once
// The parts of StoreStatsPage that only its own file and its tests use; not for
// other production code.

#include "WebReports/Pages/SettingsPages/SettingsPages.h"

// One row: the label (a text, escaped) in bold and the value, in megabytes
// ("%.3f MB") when bytes is set, else as a number. Figures are 64 bits wide:
// an address space or a store can pass 4 GB.
void WriteStatisticRow(WebReportsHTML& writer, const std::string& label, std::uint64_t value, bool bytes);
