/*
 * Makes a long replication give way: after Arm sets the start, each Check compares the elapsed
 * time and then polls without waiting.
 */
#include "ReportIngest/Interruptor/ReportIngestInterruptor.h"

#include "ReportIngest/Buffer/ChangeWait.h"
#include "Sharewell/Time/Clock.h"

ReportIngestInterruptor::ReportIngestInterruptor(DirectoryChangeNotification& change, const PollableEvent& stop,
                                                 std::int64_t uninterruptibleMicroseconds)
    : change_(change), stop_(stop), uninterruptibleMicroseconds_(uninterruptibleMicroseconds) {}

void ReportIngestInterruptor::Arm(Instant start) {
    start_ = start;
    interrupted_ = false;
}

void ReportIngestInterruptor::Check() {
    // Returning before the poll leaves a change pending. A start in the future gives a negative
    // period and returns too.
    if ((GetCurrentInstant() - start_).GetMicroseconds() <= uninterruptibleMicroseconds_) return;
    if (!PollStopOrChange(change_, stop_, 0)) return;
    interrupted_ = true;
    throw StopRequest();
}
