#include "ReportIngest/Batches/PassPipeline.h"

void PassPipeline::Run(FillPass& pass, bool readAhead) {
    try {
        CollectNextFiles();
        if (nextFiles_) pass.UseFiles(std::move(nextFiles_));
        pass.Run([&] {
            if (readAhead) readingAhead_ = std::make_unique<PassFilesAhead>(pass.NextPassScanSettings(), stopFlag_);
        });
    } catch (...) {
        Drop();
        throw;
    }
}

bool PassPipeline::CollectNextFiles() {
    if (readingAhead_) {
        const std::unique_ptr<PassFilesAhead> reading = std::move(readingAhead_);
        nextFiles_ = reading->Take();
        // None found: the next pass reads the directory again, as it is then.
        if (nextFiles_->GetScan().GetTakenFileCount() == 0) nextFiles_.reset();
    }
    return nextFiles_ != nullptr;
}

void PassPipeline::Drop() {
    readingAhead_.reset();
    nextFiles_.reset();
}
