#pragma once
// The public entry points of the GetPost client: one blocking HTTP/1.0 GET or
// POST of an "http://" URL, with optional files for the body sent and the
// body received, an optional response header to capture, extra request
// headers, the caller's proxy and credentials, and a way to stop. One Basic
// challenge from the server and one from the proxy are answered.
//
// Every call returns a code (GetPostResult.h), never throws: 0 when a
// response arrived, whatever its status, which goes to *statusOut when the
// call gets that far. Null texts stand for empty ones. A capture buffer gets
// the captured value (lower case) cut to its size - 1 and NUL-terminated.

#include <functional>

#include "Windows/GetPost/GetPostConnectionSettings.h"
#include "Windows/GetPost/GetPostEngine.h"
#include "Windows/GetPost/GetPostResult.h"
#include "Windows/GetPost/GetStopFunctor.h"
#include "Windows/GetPost/HeaderHandler.h"

// The time-out of the entry points that take none.
inline constexpr int kGetPostDefaultTimeoutSeconds = 60;

// The lower entry points, with the engine's callbacks. headerHandler may be
// null (no extra request headers). timeoutSeconds below 1: no time-outs.
int HTTPGet(const char* url, GetPostConnectionSettings& settings, const char* outputFile, HeaderHandler* headerHandler,
            int* statusOut, int timeoutSeconds, const GetPostProgressCallback& progressCallback,
            const GetPostStatusCallback& statusCallback, GetStopFunctor& stop);
int HTTPPost(const char* url, GetPostConnectionSettings& settings, const char* fileToSend, const char* outputFile,
             HeaderHandler* headerHandler, int* statusOut, int timeoutSeconds,
             const GetPostProgressCallback& progressCallback, const GetPostStatusCallback& statusCallback,
             GetStopFunctor& stop);

// The authentication loop around the engine, for a URL already split.
int HTTPGetWithAuthentication(const char* host, std::uint16_t port, const char* path,
                              GetPostConnectionSettings& settings, const char* outputFile, HeaderHandler* headerHandler,
                              int* statusOut, int timeoutSeconds, const GetPostProgressCallback& progressCallback,
                              const GetPostStatusCallback& statusCallback, GetStopFunctor& stop);
int HTTPPostWithAuthentication(const char* host, std::uint16_t port, const char* path,
                               GetPostConnectionSettings& settings, const char* fileToSend, const char* outputFile,
                               HeaderHandler* headerHandler, int* statusOut, int timeoutSeconds,
                               const GetPostProgressCallback& progressCallback,
                               const GetPostStatusCallback& statusCallback, GetStopFunctor& stop);

// requestHeaders: complete lines ended by CR LF that replace the client's
// own (no User-Agent is added then); none: "User-Agent: Vantrel RorUvevUVAV".
// captureName: a response header name in lower case with its colon.
int HTTPGetCapturingHeader(const char* url, const char* outputFile, const char* captureName, char* captureBuffer,
                           int captureBufferSize, int* statusOut, const char* requestHeaders, int timeoutSeconds,
                           GetStopFunctor& stop, GetPostConnectionSettings& settings);
int HTTPPostCapturingHeader(const char* url, const char* fileToSend, const char* outputFile, const char* captureName,
                            char* captureBuffer, int captureBufferSize, int* statusOut, const char* requestHeaders,
                            int timeoutSeconds, GetStopFunctor& stop, GetPostConnectionSettings& settings);

// 60-second time-out; the stop function (true: stop now) runs on the calling
// thread while it waits.
int HTTPGetWithHeaders(const char* url, const char* outputFile, const char* captureName, char* captureBuffer,
                       int captureBufferSize, int* statusOut, const char* requestHeaders,
                       GetPostConnectionSettings& settings, std::function<bool()> stopFunction = {});
int HTTPGetDefaultHeaders(const char* url, const char* outputFile, const char* captureName, char* captureBuffer,
                          int captureBufferSize, int* statusOut, GetPostConnectionSettings& settings,
                          std::function<bool()> stopFunction = {});
int HTTPPostWithHeaders(const char* url, const char* fileToSend, const char* outputFile, const char* captureName,
                        char* captureBuffer, int captureBufferSize, int* statusOut, const char* requestHeaders,
                        GetPostConnectionSettings& settings, std::function<bool()> stopFunction = {});
// The caller's own stop object and time-out (0: none).
int HTTPPostDefaultHeaders(const char* url, const char* fileToSend, const char* outputFile, const char* captureName,
                           char* captureBuffer, int captureBufferSize, int* statusOut, int timeoutSeconds,
                           GetStopFunctor& stop, GetPostConnectionSettings& settings);
