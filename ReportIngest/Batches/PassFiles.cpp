#include "ReportIngest/Batches/PassFiles.h"

#include <utility>

#include "ReportIngest/Acceptance/ReportAcceptance.h"
#include "ReportIngest/Batches/PerformanceCount.h"
#include "ReportIngest/Batches/StoredValues.h"
#include "ReportIngest/Message/ResultsMessageErrors.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Time/Stopwatch.h"

PassFiles::PassFiles(BufferScanSettings settings, const std::atomic<bool>* stopFlag)
    : scan_(std::move(settings), *this, stopFlag) {}

void PassFiles::Read() {
    Stopwatch stopwatch;
    stopwatch.Start();
    scan_.ScanBufferDirectory();
    current_ = nullptr;
    files_.reserve(scan_.GetFinishedFiles().size());
    for (const FileLocation& location : scan_.GetFinishedFiles()) {
        const auto found = begun_.find(location.GetSystemPath());
        if (found != begun_.end()) {
            files_.push_back(std::move(found->second));
        } else {
            files_.push_back(ParsedReportFile{location, false, {}});
        }
    }
    // A file begun but not finished (it could not be read for the moment) is
    // read again by a later pass.
    begun_.clear();
    readTime_ = stopwatch.GetElapsed();
    LogPerformanceLine({"messages read and parsed", messages_, readTime_, "messages"});
}

void PassFiles::BeginFile(const FileLocation& location, bool archive) {
    ParsedReportFile& file = begun_[location.GetSystemPath()];
    file = ParsedReportFile{location, archive, {}};
    current_ = &file;
}

void PassFiles::HandleMessage(DataReader& reader) {
    ResultsMessage message(reader);
    if (!current_) throw ExceptionPL("A report message was handed on outside a report file.");
    current_->messages.push_back(std::move(message));
    ++messages_;
}

std::string PassFiles::DescribeRecordFailure() {
    try {
        throw;
    } catch (const ResultsMessageParseError&) {
        return "Unable to parse chunk of compressed file in buffer; discarding chunk.  (" + DescribeCurrentException() +
               ")";
    } catch (const ComputerIDBeyondDatabase&) {
        return "Chunk of compressed file in buffer names a computer the database cannot hold; discarding chunk.  (" +
               DescribeCurrentException() + ")";
    } catch (const ValueBeyondDatabase&) {
        return "Chunk of compressed file in buffer holds a value the database cannot hold; discarding chunk.  (" +
               DescribeCurrentException() + ")";
    } catch (const UndeclaredPluralRowError&) {
        return "Chunk of compressed file in buffer contained an illegal use of plural rows; discarding chunk.  (" +
               DescribeCurrentException() + ")";
    } catch (...) {
        return ReportMessageHandler::DescribeRecordFailure();
    }
}

std::size_t DeleteCommittedFiles(PassFiles& files) {
    Stopwatch deleting;
    deleting.Start();
    const std::size_t deleted = files.GetScan().DeleteFinishedFiles();
    LogPerformanceLine({"report files deleted", static_cast<std::uint32_t>(deleted), deleting.GetElapsed(), "files"});
    return deleted;
}

PassFilesAhead::PassFilesAhead(BufferScanSettings settings, const std::atomic<bool>* stopFlag)
    : files_(std::make_unique<PassFiles>(std::move(settings), stopFlag)) {
    thread_ = std::thread([this] {
        try {
            files_->Read();
        } catch (...) {
            failure_ = std::current_exception();
        }
    });
}

PassFilesAhead::~PassFilesAhead() {
    if (thread_.joinable()) thread_.join();
}

std::unique_ptr<PassFiles> PassFilesAhead::Take() {
    if (thread_.joinable()) thread_.join();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return std::move(files_);
}
