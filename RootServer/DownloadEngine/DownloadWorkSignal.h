#pragma once
// Wakes the loop that runs the download work as soon as there is something
// for it: a request filed in the inbox, or a job that finished. Without it a
// request waited for the loop's next turn (up to three seconds) and a
// finished job for the turn after (up to one more), which for most downloads
// took longer than the transfer itself.

#include <cstdint>

// Marks work to do and wakes a waiting loop.
void NotifyDownloadWork();
// Waits up to the time given or until work is marked; true (and the mark
// cleared) when work was marked.
bool WaitForDownloadWork(std::uint32_t milliseconds);
