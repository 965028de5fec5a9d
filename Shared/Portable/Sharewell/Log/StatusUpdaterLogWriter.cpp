/*
 * Passes lines of a fixed set of log names, matched exactly, to a status updater, one message per
 * line.
 */
#include "Sharewell/Log/StatusUpdaterLogWriter.h"

#include "Sharewell/Log/StatusUpdater.h"

StatusUpdaterLogWriter::StatusUpdaterLogWriter(StatusUpdater& status, std::vector<std::string> logs)
    : status_(status), logs_(logs.begin(), logs.end()) {}

bool StatusUpdaterLogWriter::IsEnabled(std::string_view logName) { return logs_.find(logName) != logs_.end(); }

// The log name is dropped, so the output does not show which log a line came from.
std::string StatusUpdaterLogWriter::FormatLine(std::string_view, std::string_view text) { return std::string(text); }

void StatusUpdaterLogWriter::WriteLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) status_.LogMessage(line);
}
