#pragma once
// A log writer that appends the lines of the logs enabled on it to one file.
// A line is the local time, " -- ", the text and CR LF. The file is opened
// (created when missing) for every batch of lines and closed again, so it can
// be moved away or read between batches.

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Log/LogTime.h"
#include "Sharewell/Log/LogWriter.h"

// Opens the file (created when missing), appends the lines in order at its
// end and closes it; a failure raises the FileIOError family.
void AppendLinesToFile(const FileLocation& location, const std::vector<std::string>& lines);

// The journal copy of a service's logs. The daemon manager names the stream
// it connects a service's standard error to in JOURNAL_STREAM ("device:inode");
// while standard error is that stream, the lines a log file receives are
// written there too, each without its CR, so the journal holds them beside
// the file. A console run, a tool and a test have no such stream and are left
// alone. Writing never raises.
bool IsStandardErrorTheJournal();
void CopyLogLinesToJournal(const std::vector<std::string>& lines);

class FileLogWriter : public LogWriter {
public:
    explicit FileLogWriter(FileLocation location);

    // Adds a log name to the set of logs this writer takes.
    void Enable(std::string_view logName);

    bool IsEnabled(std::string_view logName) override;
    std::string FormatLine(std::string_view logName, std::string_view text) override;
    // Appends the lines in order, copied to the journal as well; a failure
    // of the file raises the FileIOError family.
    void WriteLines(const std::vector<std::string>& lines) override;

    // Where line times come from (the local time unless set).
    void SetTimeSource(LogTimeSource source);

private:
    const FileLocation location_;
    std::mutex mutex_;
    std::set<std::string, std::less<>> enabledLogs_;
    LogTimeSource timeSource_;
};
