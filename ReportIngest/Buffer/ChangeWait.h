#pragma once
// The fill cycle's wait: for a change in the buffer directory or the stop
// event, whichever comes first.

#include <cstdint>

#include "ReportIngest/Buffer/DirectoryChangeNotification.h"
#include "ReportIngest/Buffer/PollableEvent.h"

// Waits up to the time-out (0 polls). True when either fired; a fired change
// notification is re-armed first. False on time-out. A failed wait raises
// the Windows error.
bool PollStopOrChange(DirectoryChangeNotification& change, const PollableEvent& stop, std::uint32_t milliseconds);
