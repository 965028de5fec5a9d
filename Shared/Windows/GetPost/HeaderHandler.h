#pragma once
// The header side of one GetPost request: writes the extra request headers
// (throttling requests and the user agent) and reads the response headers
// (content length, status, whether the server wants the back channel).

#include <functional>
#include <string>

#include "Sharewell/Base/Stringy.h"

// The program version that ends the client's user-agent text.
inline constexpr const char* kGetPostProgramVersion = "7.0.9.110";
// The user-agent word of requests without caller headers.
inline constexpr const char* kGetPostDefaultUserAgent = "Vantrel RorUvevUVAV";
// Where the browser's user agent is kept (current user).
inline constexpr const char* kInternetSettingsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

class HeaderHandler {
public:
    explicit HeaderHandler(std::function<void(int)> contentLengthCallback = {}, const char* userAgent = nullptr);
    HeaderHandler(const HeaderHandler&) = delete;
    HeaderHandler& operator=(const HeaderHandler&) = delete;
    virtual ~HeaderHandler();

    // text: the whole response head, lower-cased.
    virtual void HandleResponseHeaders(const char* text);
    // The same head as the server sent it, just before HandleResponseHeaders
    // (for header values whose letter case counts, such as URLs).
    virtual void HandleResponseHeadersAsSent(const char* text);
    // Appends complete header lines, each ended by CR LF.
    virtual void WriteRequestHeaders(std::string& request);
    virtual bool IsLengthUnknown();
    virtual int GetContentLength();
    virtual int GetStatusCode();
    virtual bool WantsBackChannel();

    // Throttling asked of the server; set by the owner before the request.
    int downloadBytesPerSecond = 0;  // 0: no download-rate headers
    bool dynamicEnabled = false;
    int dynamicMaxBytesPerSecond = 0;
    int dynamicMinBytesPerSecond = 0;
    int dynamicPercentage = 0;
    Stringy throttleGroup;

protected:
    // "User-Agent: " + the browser's agent with our word and version + ")\r\n".
    void WriteUserAgent(std::string& request) const;

    bool lengthUnknown_ = false;
    int contentLength_ = 0;
    Stringy userAgent_;
    std::function<void(int)> contentLengthCallback_;
    int statusCode_ = 0;
    bool sendBackChannel_ = false;
};

// Sends the caller's own header lines in place of ours (or only the default
// user agent when there are none) and captures the value of one response
// header.
class ReplaceRequestHeaderHandler : public HeaderHandler {
public:
    // requestHeaders: complete lines ended by CR LF; captureName: a header
    // name in lower case with its colon, e.g. "date:". Null stands for empty.
    ReplaceRequestHeaderHandler(const char* requestHeaders, const char* captureName);

    // Captures the named header when it starts a line; the value lower case.
    void HandleResponseHeaders(const char* text) override;
    void WriteRequestHeaders(std::string& request) override;

    const Stringy& GetCapturedValue() const { return capturedValue_; }

private:
    Stringy capturedValue_;
    Stringy captureName_;
    Stringy requestHeaders_;
};
