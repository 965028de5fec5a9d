#pragma once
// The parts of AdminRunSettings that only its own file and its tests use; not for
// other production code.

#include "AdminTool/Application/AdminRunSettings.h"

ScannedAdminArguments ScanAdminArguments(std::string_view commandLine);
