#pragma once
// The parts of ReportFileRoutines that only its own file and its tests use; not
// for other production code.

#include "WebReports/Web/ReportFiles/ReportFileRoutines.h"

// The folder-listing callback (ListFolderEntries) that appends each name to
// the std::vector<std::string> it is given (the empty text for a null name)
// and goes on.
int CollectEntryName(void* names, const char* name);

// Deletes the folder's ".png" files older than 30 minutes, then returns the
// sanitized name prefix + current seconds + "-" + counter + ".png".
std::string MakeGraphImageName(const std::string& folder, const std::string& prefix, std::int32_t counter);

// Each of \ / : * ? " < > | replaced by "_".
std::string SanitizeFileName(const std::string& name);
