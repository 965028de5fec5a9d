#pragma once
// A log writer to a file whose settings live in one registry key: the log
// file's path, an on/off switch (a DWORD; on when absent) and the list of
// enabled logs (names separated by ";"). A log is written when the switch is
// on, the path is not empty, and the log is in the list, or, when the list
// names none, in the writer's default set. A thread watches the key and
// re-reads the values whenever it changes.
//
// A line is the local time, " -- ", optionally the thread's id and another
// " -- ", the text and CR LF.

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Sharewell/Log/LogTime.h"
#include "Sharewell/Log/LogWriter.h"
#include "Windows/Registry/RegistryChangeWatch.h"
#include "Windows/Registry/RegistryTypes.h"

class RegistryControlledLogWriter : public LogWriter {
public:
    RegistryControlledLogWriter(HKEY root, std::string_view keyPath, std::string_view logFilePathValueName,
                                std::string_view switchValueName, std::string_view enabledLogsValueName,
                                bool threadIdInLines, std::vector<std::string> defaultEnabledLogs);
    ~RegistryControlledLogWriter() override;

    bool IsEnabled(std::string_view logName) override;
    std::string FormatLine(std::string_view logName, std::string_view text) override;
    // Appends the lines to the file the settings name now; a failure raises
    // the FileIOError family. With no path set the lines are dropped.
    void WriteLines(const std::vector<std::string>& lines) override;

    // Reads the values again now, without waiting for the watch.
    void Reread();

    // Where line times come from (the local time unless set).
    void SetTimeSource(LogTimeSource source);

private:
    void WatchKey();

    const HKEY root_;
    const std::string keyPath_;
    const std::string logFilePathValueName_;
    const std::string switchValueName_;
    const std::string enabledLogsValueName_;
    const bool threadIdInLines_;
    const std::set<std::string, std::less<>> defaultEnabledLogs_;

    std::mutex mutex_;
    std::string logFilePath_;  // empty when logging is off
    std::set<std::string, std::less<>> listedLogs_;
    LogTimeSource timeSource_;

    RegistryChangeWatch watch_;
    std::atomic<bool> stopping_{false};
    std::thread watcher_;
};
