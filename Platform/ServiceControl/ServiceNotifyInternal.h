#pragma once
// The parts of ServiceNotify that only its own file and its tests use; not for
// other production code.

#include "Platform/ServiceControl/ServiceNotify.h"

bool NotifyReady() noexcept;                               // READY=1
bool NotifyStopping() noexcept;                            // STOPPING=1
bool NotifyExtendTimeout(uint64_t microseconds) noexcept;  // EXTEND_TIMEOUT_USEC=...
bool NotifyStatusText(const std::string& text) noexcept;   // STATUS=...
