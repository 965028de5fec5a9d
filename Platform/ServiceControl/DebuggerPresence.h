#pragma once

// True when a debugger (any tracer) is attached to this process: the
// "TracerPid" line of /proc/self/status is not 0.
bool IsDebuggerAttached() noexcept;
