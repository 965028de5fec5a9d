#pragma once
// The parts of CrashReport that only its own file and its tests use; not for
// other production code.

#include "Platform/Crash/CrashReport.h"

// The text of a report written at a time by a process.
std::string FormatCrashReport(const CrashReport& report, std::time_t when, const std::string& processName,
                              long processId, long threadId, const std::string& executable);
