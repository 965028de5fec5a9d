#pragma once
// The connected run of the fill service: while the database can be reached,
// connect (two connections: the second only carries replication's progress
// records), check it, replicate once, then repeat cycles until the service
// stops. A cycle is one fill pass over the buffer directory, then by time a
// replication (ReportIngest/Replication/Replicate.h) and the re-reading of what it
// and other writers change (the action-site epoch, the report numbers, the
// superseded site versions; every 10 seconds at most), the daily statements
// and the sequence-number update (FillSchedule.h), then a wait of up to 10 seconds that a new
// file name in the buffer directory or a stop ends at once. The wait is
// skipped when files keep coming: the pass stopped at its batch limit, or a
// new file interrupted the work between passes (ReportIngestInterruptor).
// The next pass's files are read and parsed while a pass writes
// (ReportIngest/Batches/PassPipeline.h) and checked after it committed.
// Every wait of the run for a lock, and every statement of a pass, ends at
// its time-out (DatabaseWaits.h); a pass cut off so rolls back and is tried
// again a second later on the same connections, and a stop cancels what the
// connections wait for, the pass rolling back and the run ending.

#include <atomic>
#include <cstdint>
#include <functional>

#include "ReportIngest/Buffer/PollableEvent.h"
#include "ReportIngest/ClientRequests/ClientRequests.h"
#include "ReportIngest/ClientRequests/ResendRequestQueue.h"
#include "ReportIngest/Settings/ReportIngestSettings.h"

// What the service shares with its connected runs; all outlive the run.
struct FillServiceLinks {
    const ReportIngestSettings* settings = nullptr;
    const std::atomic<bool>* stopFlag = nullptr;
    const PollableEvent* stopEvent = nullptr;
    ResendRequestQueue* resendQueue = nullptr;
    SequenceUpdateThreads* sequenceUpdates = nullptr;
    // Called once the run has logged into the server database and found it
    // at the schema version it needs: the service is ready.
    std::function<void()> connected;
};

// One connected run; returns only when the stop flag is set, every failure
// leaves it by an exception (the main loop reconnects).
void RunConnected(const FillServiceLinks& links);
