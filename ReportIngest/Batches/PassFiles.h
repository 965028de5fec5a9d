#pragma once
// The report files of one fill pass, read and their messages parsed before
// any of them is checked: the walk over the buffer directory
// (BufferDirectoryScan.h) with a handler that only parses. Parsing needs
// nothing of the database, so the next pass's files can be read on a thread
// of their own while a pass writes and commits (PassFilesAhead); what is
// decided about each message, which reads the database and the report
// numbers (FillPass.h), waits until the pass before has committed.
//
// The limit on a pass's messages (maximumMessageGroupSize) counts the
// messages parsed, whether or not they are taken later.

#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ReportIngest/Buffer/BufferDirectoryScan.h"
#include "ReportIngest/Message/ResultsMessage.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Time/Instant.h"

// One finished report file and the messages parsed from it, in their order
// (none for a file that was discarded whole).
struct ParsedReportFile {
    FileLocation location;
    // An archive's messages are its records, each of which may fail alone.
    bool archive = false;
    std::vector<ResultsMessage> messages;
    // Set by the checks: for each message, whether its rows were queued.
    std::vector<bool> queued;
};

class PassFiles : public ReportMessageHandler {
public:
    PassFiles(BufferScanSettings settings, const std::atomic<bool>* stopFlag);

    // The walk; once. A stop ends it between files.
    void Read();

    // The finished files in the order read, with their messages.
    std::vector<ParsedReportFile>& GetFiles() { return files_; }
    BufferDirectoryScan& GetScan() { return scan_; }
    const BufferDirectoryScan& GetScan() const { return scan_; }
    std::uint32_t GetMessageCount() const { return messages_; }
    // How long the walk took.
    TimeInterval GetReadTime() const { return readTime_; }

    // ReportMessageHandler: parses one message and keeps it.
    void HandleMessage(DataReader& reader) override;
    std::uint32_t GetAcceptedMessageCount() const override { return messages_; }
    // Knows the parser's failures as well.
    std::string DescribeRecordFailure() override;
    void BeginFile(const FileLocation& location, bool archive) override;

private:
    BufferDirectoryScan scan_;
    // The files begun, by system path; those finished become files_.
    std::map<std::string, ParsedReportFile> begun_;
    ParsedReportFile* current_ = nullptr;
    std::vector<ParsedReportFile> files_;
    std::uint32_t messages_ = 0;
    TimeInterval readTime_;
};

// Deletes the finished files of a committed pass and logs how long that
// took; the number deleted.
std::size_t DeleteCommittedFiles(PassFiles& files);

// The next pass's files, read on a thread of its own from construction on.
// The destructor waits for the thread (a stop ends its walk between files).
class PassFilesAhead {
public:
    PassFilesAhead(BufferScanSettings settings, const std::atomic<bool>* stopFlag);
    ~PassFilesAhead();
    PassFilesAhead(const PassFilesAhead&) = delete;
    PassFilesAhead& operator=(const PassFilesAhead&) = delete;

    // Waits for the walk to end; raises its failure.
    std::unique_ptr<PassFiles> Take();

private:
    std::unique_ptr<PassFiles> files_;
    std::exception_ptr failure_;
    std::thread thread_;
};
