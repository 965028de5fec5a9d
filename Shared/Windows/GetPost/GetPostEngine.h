#pragma once
// The GetPost transfer engine: one HTTP/1.0 request on a worker thread of its
// own, over a fresh TCP socket, while the calling thread waits and polls the
// stop object. The response body goes to a file (or is dropped); a POST body
// comes from a file. The engine never throws: it returns a result code
// (GetPostResult.h) and, on a normal end, the response status.

#include <cstdint>
#include <functional>

class GetStopFunctor;
class HeaderHandler;

// Called with a byte count (of a GET, the body bytes received before the
// piece about to be written, whether or not the reply gave its length);
// false stops the transfer (-100).
using GetPostProgressCallback = std::function<bool(int)>;
// Called with "Looking up server", "Connecting to server", "Sending request",
// "Receiving data" / "Sending data", "Waiting for response"; false stops (-100).
using GetPostStatusCallback = std::function<bool(const char*)>;

// One GET. host, path: as split from the URL; outputFile: null or empty
// drops the body; headerHandler: null writes no extra headers.
// authorization, proxyAuthorization: header values, empty for none. The
// challenges of a 401 or 407 response are copied into their buffers (cut to
// size - 1, NUL-terminated). proxyHost empty: direct. timeoutSeconds below 1
// leaves the socket without time-outs. maximumResponseBytes above 0 bounds
// the response body (kGetPostTooLong past it).
int RunHTTPGetThread(const char* host, std::uint16_t port, const char* path, const char* outputFile,
                     HeaderHandler* headerHandler, int* statusOut, const GetPostProgressCallback& progressCallback,
                     const GetPostStatusCallback& statusCallback, GetStopFunctor& stop, const char* authorization,
                     const char* proxyAuthorization, char* serverChallenge, int serverChallengeSize,
                     char* proxyChallenge, int proxyChallengeSize, const char* proxyHost, std::uint16_t proxyPort,
                     int timeoutSeconds, std::int64_t maximumResponseBytes = 0);

// The same for a POST whose body is the file fileToSend.
int RunHTTPPostThread(const char* host, std::uint16_t port, const char* path, const char* fileToSend,
                      const char* outputFile, HeaderHandler* headerHandler, int* statusOut,
                      const GetPostProgressCallback& progressCallback, const GetPostStatusCallback& statusCallback,
                      GetStopFunctor& stop, const char* authorization, const char* proxyAuthorization,
                      char* serverChallenge, int serverChallengeSize, char* proxyChallenge, int proxyChallengeSize,
                      const char* proxyHost, std::uint16_t proxyPort, int timeoutSeconds,
                      std::int64_t maximumResponseBytes = 0);
