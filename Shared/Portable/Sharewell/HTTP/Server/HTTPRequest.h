#pragma once
// One HTTP request head as the server received it, and the parsing of it.
//
// The head is the request line and the header lines up to the empty line.
// Lines end in CR LF; a bare LF is taken as well. Parsing is strict where a
// loose reading could split one request into two (header folding, white
// space before the colon, conflicting Content-Length values, a transfer
// coding), and the answer to a refused head is the status to reply with.
//
// The headers are kept compact: their names and values in one text, each
// ended by a NUL, and one small index entry per header, so a held request
// costs about what its head took on the wire.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct RequestLimits {
    std::size_t maxRequestLine = 32768;  // bytes of the request line, without its line end
    std::size_t maxHeaderBlock = 65536;  // bytes of the header lines after it
    std::size_t maxHeaderCount = 100;    // header lines after it
    std::uint64_t maxContentLength = 2147483647;
};

class HTTPRequest {
public:
    void Clear();

    // The first header of that name (ASCII case ignored), or null.
    const char* FindHeader(std::string_view name) const;
    // The method as one of "GET", "POST", "HEAD", "PUT", "OPTIONS", "TRACE",
    // "DELETE" and "CONNECT" (exact case), or "UNKNOWN".
    const char* MethodName() const;
    // Whether the client keeps the connection for another request: HTTP/1.1
    // unless "Connection: close", HTTP/1.0 only with "Connection: keep-alive".
    bool WantsKeepAlive() const;

    // The headers in request order; values without the blanks around them.
    std::size_t GetHeaderCount() const { return headers_.size(); }
    std::string_view GetHeaderName(std::size_t index) const;
    std::string_view GetHeaderValue(std::size_t index) const;
    void AddHeader(std::string_view name, std::string_view value);

    std::string method;    // as sent
    std::string target;    // the request URL as sent
    int versionMinor = 1;  // HTTP/1.x
    bool hasContentLength = false;
    std::uint64_t contentLength = 0;

private:
    struct HeaderField {
        std::uint32_t nameStart;
        std::uint32_t nameLength;
        std::uint32_t valueStart;
        std::uint32_t valueLength;
    };
    std::string headerText_;  // every name and value, each followed by a NUL
    std::vector<HeaderField> headers_;
};

// Looks for the empty line that ends a request head in the bytes received so
// far (which must not begin with line breaks). headLength is 0 while the head
// is incomplete; errorStatus is 414 when the request line outgrows its limit
// and 400 when the header block does. scanFrom carries over between calls on
// growing input (start it at 0) so no byte is looked at twice.
struct RequestHeadScan {
    std::size_t headLength = 0;
    int errorStatus = 0;
    const char* reason = nullptr;  // with errorStatus: why, for the log
};
RequestHeadScan FindRequestHeadEnd(std::string_view received, std::size_t& scanFrom, const RequestLimits& limits);

// Parses a complete head (as FindRequestHeadEnd delimited it). Returns 0, or
// the status to answer with: 400 for a malformed head or more header lines
// than the limit, 413 for a body larger
// than the limit, 414 for a request line beyond its limit, 501 for a transfer
// coding, 505 for an HTTP major version other than 1. reason (when given)
// receives why a head was refused, for the log.
int ParseRequestHead(std::string_view head, const RequestLimits& limits, HTTPRequest& request,
                     const char** reason = nullptr);

// The options of one Connection header value ("close, keep-alive"), ASCII
// case ignored; adds to what earlier values of the same head gave.
struct ConnectionOptions {
    bool close = false;
    bool keepAlive = false;
};
void AddConnectionOptions(std::string_view value, ConnectionOptions& options);
