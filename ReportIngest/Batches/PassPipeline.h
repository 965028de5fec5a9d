#pragma once
// Fill passes one after another, each reading and parsing the next pass's
// report files on a thread of its own while it writes and commits its rows,
// so that the database is not kept waiting for the parsing. The next pass
// checks the messages read so only once this one has committed and whatever
// comes between passes (replication, the report numbers read again) is done:
// every decision that reads the database or the report numbers sees what
// the passes before committed. A file is in one pass only (the next pass's
// walk leaves this one's files out), and a pass that fails or stops drops
// what was read for the next: those files stay and are read again, after
// the failed pass's own. A committed pass's files are taken away (handed
// back for the root server to write over, or deleted) on a thread of their
// own while the next pass checks its messages; every walk over the
// directory waits for that first, so it never meets them.

#include <atomic>
#include <memory>
#include <thread>

#include "ReportIngest/Batches/FillPass.h"
#include "ReportIngest/Batches/PassFiles.h"

class PassPipeline {
public:
    explicit PassPipeline(const std::atomic<bool>* stopFlag) : stopFlag_(stopFlag) {}

    // Runs the pass on the files read for it (its own reading when there are
    // none), and unless readAhead is false starts reading the next pass's
    // files once its messages are checked. Raises what the pass raises,
    // having dropped what was read for the next one.
    void Run(FillPass& pass, bool readAhead);
    // Waits for the next pass's reading to end; true when it took files,
    // which the next Run hands to its pass. Raises the reading's failure.
    bool CollectNextFiles();
    // Forgets the next pass's files (waiting for their reading to end) and
    // waits until the last committed pass's files are taken away.
    void Drop();
    // Waits until the last committed pass's files are taken away.
    void FinishDeleting();
    ~PassPipeline();
    PassPipeline(const PassPipeline&) = delete;
    PassPipeline& operator=(const PassPipeline&) = delete;

private:
    const std::atomic<bool>* stopFlag_;
    std::unique_ptr<PassFilesAhead> readingAhead_;
    std::unique_ptr<PassFiles> nextFiles_;
    // The last committed pass's files, being taken away by deleting_.
    std::unique_ptr<PassFiles> committedFiles_;
    std::thread deleting_;
};
