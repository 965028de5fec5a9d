#pragma once
// The fill service's interruptor for the replication that runs between fill
// passes. For its first UnInterruptableReplicationSeconds a replication runs
// undisturbed; after that a new file name in the buffer directory or the
// stop event makes it give way (StopRequest), so that new reports do not wait
// for a long replication. The cycle then skips its idle wait.

#include <cstdint>

#include "ReportIngest/Buffer/DirectoryChangeNotification.h"
#include "ReportIngest/Buffer/PollableEvent.h"
#include "Sharewell/Threads/Interruptor.h"
#include "Sharewell/Time/Instant.h"

class ReportIngestInterruptor : public Interruptor {
public:
    // The change notification and the stop event must outlive the interruptor.
    ReportIngestInterruptor(DirectoryChangeNotification& change, const PollableEvent& stop,
                            std::int64_t uninterruptibleMicroseconds);

    // Starts a new period: the start time, and the interrupted flag cleared.
    void Arm(Instant start);

    // Returns while the period since the start is not longer than the
    // uninterruptible time, or while neither the change notification nor
    // the stop event has fired. Otherwise sets the interrupted flag and
    // throws StopRequest; a fired change notification is consumed (re-armed)
    // on the way, the report files are found by scanning the directory.
    void Check() override;

    // True when Check threw since the last Arm.
    bool WasInterrupted() const { return interrupted_; }

private:
    DirectoryChangeNotification& change_;
    const PollableEvent& stop_;
    Instant start_;
    bool interrupted_ = false;
    std::int64_t uninterruptibleMicroseconds_;
};
