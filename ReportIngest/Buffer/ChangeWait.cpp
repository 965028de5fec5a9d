/*
 * Polls the inotify descriptor of the notification and the eventfd of the stop event together
 * against one deadline. True does not tell which of them fired, so a caller that needs to know
 * asks the stop event, which the wait leaves signalled.
 */
#include "ReportIngest/Buffer/ChangeWait.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

#include "Sharewell/SystemError/ErrnoMapping.h"
#include "Sharewell/SystemError/Error.h"

bool PollStopOrChange(DirectoryChangeNotification& change, const PollableEvent& stop, std::uint32_t milliseconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        pollfd entries[2] = {{change.GetDescriptor(), POLLIN, 0}, {stop.GetDescriptor(), POLLIN, 0}};
        // Worked out anew each round, so a signal that interrupts after 300 of 1000 ms leaves
        // about 700 to wait, not another 1000.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int result = poll(entries, 2, left > 0 ? static_cast<int>(left) : 0);
        if (result < 0) {
            if (errno == EINTR) continue;
            WindowsPlatform::SetLastErrorFromErrno(errno);
            ThrowLastWindowsError();
            return false;
        }
        if (result == 0) return false;
        // The change notification comes first, as the first handle of a wait
        // for several does.
        if (entries[0].revents != 0) {
            change.Rearm();
            return true;
        }
        if (entries[1].revents != 0) return true;
    }
}
