#pragma once
// The hook where a line of the access log is written: the connection reports
// every request once its response has ended (or the connection broke).

#include <cstdint>
#include <string>

#include "Sharewell/Time/Instant.h"

class HTTPRequest;

struct RequestRecord {
    std::uint32_t clientAddress = 0;       // IPv4, most significant byte first
    const HTTPRequest* request = nullptr;  // valid during the call only
    std::string url;                       // the request URL as sent
    int status = 0;                        // the response status (0 when none is known)
    std::uint64_t bytesSent = 0;           // response bytes, head included
    Instant started;                       // when the request head was complete
    Instant finished;
    bool completed = false;  // false when the connection broke first
};

class RequestLogSink {
public:
    virtual ~RequestLogSink();
    // Called on the connection manager's thread: keep it short.
    virtual void LogRequest(const RequestRecord& record) = 0;
};
