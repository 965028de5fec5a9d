#pragma once
// Hands the lines of the named logs to a status updater's log, so that a
// service whose log is its status updater's file (the root server) also
// shows what its libraries write to those logs. Each text goes unchanged;
// the status updater adds its own time.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Sharewell/Log/LogWriter.h"

class StatusUpdater;

class StatusUpdaterLogWriter : public LogWriter {
public:
    // The status updater must outlive the writer's registration.
    StatusUpdaterLogWriter(StatusUpdater& status, std::vector<std::string> logs);

    bool IsEnabled(std::string_view logName) override;
    std::string FormatLine(std::string_view logName, std::string_view text) override;
    void WriteLines(const std::vector<std::string>& lines) override;

private:
    StatusUpdater& status_;
    const std::set<std::string, std::less<>> logs_;
};
