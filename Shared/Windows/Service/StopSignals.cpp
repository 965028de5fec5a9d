/*
 * Turns SIGINT and SIGTERM into bytes on a process-wide pipe, which Wait reads one at a time. The
 * signal handler and WakeUp both go through Queue, writing the signal number or 0. The write end
 * in g_writeEnd also marks that a watcher exists: construction claims it before installing the
 * handlers, and destruction restores the old handlers before closing the pipe.
 */
#include "Windows/Service/StopSignals.h"

#include "Platform/ServiceControl/ServiceControlError.h"
#include "Sharewell/Base/DescriptorHandle.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace {

std::atomic<int> g_writeEnd{-1};
int g_readEnd = -1;
struct sigaction g_previousInterrupt {};
struct sigaction g_previousTerminate {};

// Runs inside a signal handler, so it keeps to an atomic load and write. The write end is
// non-blocking: a full pipe drops the byte instead of stalling the interrupted thread.
void Queue(unsigned char event) noexcept {
    // The interrupted code may be about to look at errno, so the write must not change it.
    const int saved = errno;
    int fd = g_writeEnd.load();
    if (fd >= 0) {
        ssize_t ignored = ::write(fd, &event, 1);
        (void)ignored;  // a full pipe already holds enough events to act on
    }
    errno = saved;
}

extern "C" void QueueStopSignal(int signalNumber) { Queue(static_cast<unsigned char>(signalNumber)); }

}  // namespace

StopSignalWatcher::StopSignalWatcher() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw ServiceControlError(std::string("The control pipe cannot be made: ") + std::strerror(errno));
    DescriptorHandle readEnd(ends[0]);
    DescriptorHandle writeEnd(ends[1]);
    ::fcntl(writeEnd.Get(), F_SETFL, O_NONBLOCK);
    // The exchange succeeds only from -1, so a second watcher throws here and leaves the first
    // one's pipe and handlers alone.
    int expected = -1;
    if (!g_writeEnd.compare_exchange_strong(expected, writeEnd.Get()))
        throw ServiceControlError("The service host is already running in this process");
    // The signal handler writes to the end from now on; the destructor closes both.
    writeEnd.Release();
    g_readEnd = readEnd.Release();

    struct sigaction action {};
    action.sa_handler = QueueStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &g_previousInterrupt);
    ::sigaction(SIGTERM, &action, &g_previousTerminate);
    // A signal blocked by whoever started us would never arrive.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    ::pthread_sigmask(SIG_UNBLOCK, &stopSignals, nullptr);
}

StopSignalWatcher::~StopSignalWatcher() {
    ::sigaction(SIGINT, &g_previousInterrupt, nullptr);
    ::sigaction(SIGTERM, &g_previousTerminate, nullptr);
    DescriptorHandle(g_writeEnd.exchange(-1)).Close();
    DescriptorHandle(std::exchange(g_readEnd, -1)).Close();
}

int StopSignalWatcher::Wait() {
    for (;;) {
        unsigned char event = 0;
        ssize_t got = ::read(g_readEnd, &event, 1);
        if (got == 1) return event;
        if (got < 0 && errno == EINTR) continue;
        throw ServiceControlError(std::string("The control pipe failed: ") + std::strerror(errno));
    }
}

void StopSignalWatcher::WakeUp() noexcept { Queue(0); }
