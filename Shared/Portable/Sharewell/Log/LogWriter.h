#pragma once
// A destination of log lines. Writers register with the process-wide router
// (LogManager, usually through a LogWriterRegistration). IsEnabled and
// FormatLine run on the thread that logs; WriteLines runs on the router's
// worker, never on two threads at once, with the lines queued since its
// previous call in the order they were logged.

#include <string>
#include <string_view>
#include <vector>

class LogWriter {
public:
    LogWriter() = default;
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;
    virtual ~LogWriter();

    // Whether this writer takes lines of the named log.
    virtual bool IsEnabled(std::string_view logName) = 0;
    // The complete line as it will be written, line break included.
    virtual std::string FormatLine(std::string_view logName, std::string_view text) = 0;
    // Writes formatted lines out. A failure raises; the router drops those lines.
    virtual void WriteLines(const std::vector<std::string>& lines) = 0;
};
