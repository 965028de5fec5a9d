#pragma once
// The root server's process-wide stop flag. Only the service's stop callback
// sets it, and it never returns to false within a process; plug-in request
// threads, plug-in workers and stop functors poll it to give up long work
// when the service stops.

// True once the service has been asked to stop.
bool IsServiceStopping();
// Raises the flag (the stop callback).
void SetServiceStopping();
