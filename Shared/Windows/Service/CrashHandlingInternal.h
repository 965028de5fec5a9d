#pragma once
// The parts of CrashHandling that only its own file and its tests use; not for
// other production code.

#include "Windows/Service/CrashHandling.h"

// The folder that receives the reports: "var/crash" below the installation root.
std::string CrashReportFolder();
