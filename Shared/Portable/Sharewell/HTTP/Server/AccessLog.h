#pragma once
// The access log of an HTTP server (HTTPProtocol::SetRequestLog): one line
// per request, one file per day (UTC), files older than the expiry deleted.
//
// Files are named <stem>-YYYY-MM-DD<extension> in the log folder, where stem
// and extension come from the configured LogFilePath ("logfile.txt" gives
// logfile-2024-05-01.txt). The folder is HttpLogDirectoryPath when set, else
// the folder of LogFilePath; a relative folder lies below the installation
// root. With an expiry of N days the files of the current day and the N - 1
// days before it are kept; older ones (by the date in their names) are deleted
// when the log opens and at each change of day. An expiry of 0 keeps all.
//
// A line:
//   2024-05-01T12:00:00Z 127.0.0.1 "GET /a.html HTTP/1.1" 200 1234 5ms completed
// with the time the request head was complete, the client, the request line
// as sent (quotes and control bytes escaped), the status (0 when none was
// sent), the bytes sent, the duration and "completed" or "broken".

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include "Sharewell/HTTP/Server/RequestLog.h"
#include "Sharewell/Time/Instant.h"

class HTTPServerConfiguration;
class HTTPRequest;

struct AccessLogPlace {
    std::string folder;
    std::string stem = "logfile";
    std::string extension = ".txt";
    unsigned expirationDays = 3;
};

class AccessLog : public RequestLogSink {
public:
    using ClockFunction = std::function<Instant()>;

    // clock: the current time (tests move it); null: the system clock.
    // Creates the folder when missing.
    explicit AccessLog(AccessLogPlace place, ClockFunction clock = nullptr);
    ~AccessLog() override;
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    void LogRequest(const RequestRecord& record) override;

    // The file name of the day that holds the instant.
    std::string FileNameFor(Instant when) const;
    // Deletes the files that have expired at the instant; returns how many.
    std::size_t DeleteExpired(Instant now);
    const AccessLogPlace& GetPlace() const { return place_; }

    // One line without its line end.
    static std::string FormatLine(const RequestRecord& record);

private:
    void OpenFor(Instant now);

    AccessLogPlace place_;
    ClockFunction clock_;
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    std::string openName_;
};
