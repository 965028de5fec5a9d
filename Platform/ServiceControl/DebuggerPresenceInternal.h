#pragma once
// The parts of DebuggerPresence that only its own file and its tests use; not for
// other production code.

#include "Platform/ServiceControl/DebuggerPresence.h"

// The same test on the text of a status file.
bool StatusShowsTracer(const char* statusText) noexcept;
