#pragma once
// The parts of WindowsErrorCodes that only its own file and its tests use; not for
// other production code.

#include "ReportIngest/Errors/WindowsErrorCodes.h"

const std::array<std::uint32_t, kWindowsErrorCodeCount>& WindowsErrorCodeNumbers();
