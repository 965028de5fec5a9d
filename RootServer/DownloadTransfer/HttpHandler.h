#pragma once
// The plain download handler: keeps the URL, the user agent, the status and
// the content length a transport reports, and sends the user agent. The
// body calls do nothing here; CheckAbort is left to the subclasses.

#include <cstddef>
#include <string>

#include "RootServer/HTTPGet/HttpHandlerBase.h"
#include "Sharewell/Base/ConstData.h"

class HttpHandler : public HttpHandlerBase {
public:
    Stringy GetUrl() override { return Stringy(url_); }
    // "User-Agent:" + the user agent + CR LF (no blank after the colon), when
    // there is one.
    void WriteRequestHeaders(std::string& request) override;
    void HandleResponseHeaders(const char* head) override;
    void SetStatus(int status) override { status_ = status; }
    void SetContentLength(int length) override {
        contentLength_ = length;
        contentLengthKnown_ = true;
    }
    void HeadersDone() override { headersDone_ = true; }
    void BeginBody() override;
    void ReceiveBody(const char* data, std::size_t length) override;
    void EndBody() override;
    void SetStatusText(const char* text) override;

    int GetStatus() const { return status_; }
    bool IsHeadersDone() const { return headersDone_; }

protected:
    std::string url_;
    std::string userAgent_;
    int status_ = 0;
    int contentLength_ = 0;
    bool contentLengthKnown_ = false;
    bool headersDone_ = false;
};

// The value of a header in a head text: the first place where the name (with
// its colon; exact bytes, case counted) starts the text or follows a CR or
// LF; the value starts after the name and any blanks and tabs and runs to
// the next CR, LF or the end. Empty when not found or the name is empty.
ConstData FindHeaderValue(const char* head, const char* nameWithColon);
