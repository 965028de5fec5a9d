#pragma once
// The status updater of a service: texts become timestamped lines of a log
// file (or go to standard error while no file is set), copied to the journal
// when the service runs under the daemon manager (FileLogWriter.h), and it
// carries the abort request through which a stop reaches long operations.
//
// A line is the local time, " - ", the text and CR LF. With a size limit
// above 0, a file that has reached the limit is emptied before the next line,
// so the log never grows far beyond it. Writing never raises.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Log/LogTime.h"
#include "Sharewell/Log/StatusUpdater.h"

class LogFileStatusUpdater : public StatusUpdater {
public:
    explicit LogFileStatusUpdater(const char* logFilePath = nullptr, std::int32_t sizeLimit = 0);
    LogFileStatusUpdater(std::string_view logFilePath, std::int32_t sizeLimit);
    ~LogFileStatusUpdater() override;

    // Replaces the log file (empty or null: none), then resets.
    void SetLogFilePath(const char* logFilePath);
    void SetLogFilePath(std::string_view logFilePath);
    void SetLogFileSizeLimit(std::int32_t sizeLimit);

    void LogMessage(std::string_view text) override;
    // Status texts are logged as lines too.
    void SetStatus(std::string_view text) override;
    bool IsAbortRequested() override;

    // Sets the abort request and logs "LogFileStatusUpdater: Abort Requested.".
    void RequestAbort();
    // Closes the file, clears the abort request and logs "LogFileStatusUpdater: Reset.".
    void Reset();

    // Where line times come from (the local time unless set).
    void SetTimeSource(LogTimeSource source);

private:
    void CloseFileLocked();
    void WriteLineLocked(std::string_view text);

    std::mutex mutex_;
    std::string path_;
    std::int32_t sizeLimit_;
    bool abortRequested_ = false;
    FileWritingPath file_;  // open from the first line after a reset
    LogTimeSource timeSource_;
};
