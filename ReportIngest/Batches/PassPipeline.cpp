/*
 * Passes each batch of files from one owner to the next: readingAhead_ while a thread parses them,
 * nextFiles_ once collected, committedFiles_ while another thread deletes them. Run drives these
 * steps, and FinishDeleting joins the deleter before a new walk or a new deletion starts.
 */
#include "ReportIngest/Batches/PassPipeline.h"

#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Log/LogStream.h"

PassPipeline::~PassPipeline() { Drop(); }

void PassPipeline::Run(FillPass& pass, bool readAhead) {
    try {
        CollectNextFiles();
        if (nextFiles_) {
            pass.UseFiles(std::move(nextFiles_));
        } else {
            FinishDeleting();  // the pass walks the directory itself
        }
        if (readAhead) pass.DeferDeletion();
        pass.Run([&] {
            FinishDeleting();
            if (readAhead) readingAhead_ = std::make_unique<PassFilesAhead>(pass.NextPassScanSettings(), stopFlag_);
        });
        if (std::unique_ptr<PassFiles> committed = pass.TakeCommittedFiles()) {
            // Assigning to a std::thread that is still joinable ends the program, and the old
            // thread may still be using committedFiles_, so it is joined before either is
            // replaced.
            FinishDeleting();
            committedFiles_ = std::move(committed);
            deleting_ = std::thread([files = committedFiles_.get()] {
                try {
                    DeleteCommittedFiles(*files);
                } catch (...) {
                    // The files stay; a later pass reads them again and
                    // drops their reports as repeats.
                    LogStream("critical")
                        << "Unable to delete the files of a committed fill pass: " << DescribeCurrentException();
                }
            });
        }
    } catch (...) {
        Drop();
        throw;
    }
}

bool PassPipeline::CollectNextFiles() {
    if (readingAhead_) {
        // Moved out first, so that readingAhead_ is already null if Take raises and a failed
        // reading is not collected twice.
        const std::unique_ptr<PassFilesAhead> reading = std::move(readingAhead_);
        nextFiles_ = reading->Take();
        // None found: the next pass reads the directory again, as it is then.
        if (nextFiles_->GetScan().GetTakenFileCount() == 0) nextFiles_.reset();
    }
    return nextFiles_ != nullptr;
}

void PassPipeline::FinishDeleting() {
    if (deleting_.joinable()) deleting_.join();
    // Only after the join: the thread holds a raw pointer to these files.
    committedFiles_.reset();
}

void PassPipeline::Drop() {
    readingAhead_.reset();
    nextFiles_.reset();
    FinishDeleting();
}
