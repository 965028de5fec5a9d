#pragma once
// The download handler that a transport reports a fetch to: it gives the URL
// and extra request headers, takes the response status, length and head,
// the body in chunks and the end, and is polled for an abort (CheckAbort
// stops the transfer by throwing).

#include <cstddef>
#include <string>

#include "Sharewell/Base/Stringy.h"

class HttpHandlerBase {
public:
    HttpHandlerBase() = default;
    HttpHandlerBase(const HttpHandlerBase&) = delete;
    HttpHandlerBase& operator=(const HttpHandlerBase&) = delete;
    virtual ~HttpHandlerBase();

    // Before connecting.
    virtual Stringy GetUrl() = 0;
    // Appends header lines, each ended by CR LF, after the transport's own.
    virtual void WriteRequestHeaders(std::string& request) = 0;
    // Once per final response, after SetStatus and SetContentLength; the head lower-cased.
    virtual void HandleResponseHeaders(const char* head) = 0;
    virtual void SetStatus(int status) = 0;
    // Only when the response gives a content length.
    virtual void SetContentLength(int length) = 0;
    // After HandleResponseHeaders.
    virtual void HeadersDone() = 0;
    virtual void SetSendBackChannel(bool send);
    // After the head: true asks the transport to answer each receive with an
    // arrival record (dynamic throttling).
    virtual bool GetSendBackChannel();
    // Once, before the first body bytes, or at the end when there were none.
    virtual void BeginBody() = 0;
    virtual void ReceiveBody(const char* data, std::size_t length) = 0;
    // Once, after the last chunk.
    virtual void EndBody() = 0;
    virtual void SetStatusText(const char* text) = 0;
    virtual void CheckAbort() = 0;

private:
    bool sendBackChannel_ = false;
};
