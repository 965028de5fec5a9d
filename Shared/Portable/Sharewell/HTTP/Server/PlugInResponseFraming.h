#pragma once
// Follows the bytes a plug-in writes as its whole response (status line,
// header lines, an empty line, the body) to tell whether the response ends
// where the next one on the same connection may begin: a final status, a
// Content-Length the body matched exactly, no transfer coding, and nothing
// in its head or version that asks for the connection to end. Line ends
// may be CR LF or LF alone, as plug-ins write both.

#include <cstdint>
#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/HTTP/Server/HTTPRequest.h"

class PlugInResponseFraming {
public:
    // Takes the next bytes of the response.
    void Feed(ConstData data);
    // Whether the connection may carry another request after this response,
    // as far as the response goes; requestMinorVersion is the request's.
    bool AllowsNextRequest(unsigned requestMinorVersion) const;
    // The status of the response's status line; 0 until the head is complete
    // or when the line is no HTTP/1.x status line.
    int Status() const { return status_; }

private:
    void ParseHead();

    std::string head_;
    bool headComplete_ = false;
    bool unframed_ = false;  // the response's end cannot be known from its head
    int status_ = 0;
    unsigned minorVersion_ = 0;
    bool hasLength_ = false;
    ConnectionOptions connection_;
    std::uint64_t contentLength_ = 0;
    std::uint64_t bodyBytes_ = 0;
};
