#pragma once
// The ClientWriter of a plug-in request: what a plug-in's handler writes goes
// to the request's connection, and its reads take the request body.

#include <cstddef>

#include "Sharewell/Base/DataInterfaces.h"

class HTTPPlugInInterface;

class HTTPClientWriter : public ClientWriter {
public:
    explicit HTTPClientWriter(HTTPPlugInInterface& request) : request_(request) {}

    // Hands over all bytes, waiting (PollInput) while the output buffer is
    // full. False when the connection went away or the output stopped moving
    // for longer than the write time-out.
    bool Write(const void* data, std::size_t length) override;
    // Request-body bytes; false when the body cannot be read (time-out,
    // client gone). True with 0 bytes at the end of the body.
    bool Read(void* buffer, std::size_t length, std::size_t& bytesRead) override;
    // Replies are not reported anywhere.
    void Report(int status, const char* text) override;
    // HTTPPlugInAbortException when the connection has gone.
    void CheckAbort() override;
    // Sends what is buffered for the connection; pauses 10 ms when nothing
    // could be sent; HTTPPlugInTimeoutException once nothing was sent for
    // longer than the write time-out; HTTPPlugInAbortException after an abort.
    void PollInput() override;

    // True when the connection is being closed.
    bool IsAborted() const;
    HTTPPlugInInterface& GetRequest() { return request_; }

private:
    HTTPPlugInInterface& request_;
};
