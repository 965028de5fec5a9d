#pragma once
// Wakes the loop that runs the gather service's turns and the download work
// (or the download mirror's own loop) as soon as there is something for it:
// a gather queued, a download request filed in the inbox, or a download job
// that finished. Without it each waited for the loop's next look, up to
// 200 ms for a gather and up to three seconds for a download request (and
// one more for its finished job), which for most took longer than the work.

#include <cstdint>

// Marks work to do and wakes every waiting loop.
void WakeServiceLoop();
// Waits up to the time given or until work is marked; true when work was
// marked since the calling thread's last wait (each loop's thread sees every
// wake, whichever loop waits as well).
bool WaitForServiceLoopWake(std::uint32_t milliseconds);
