#pragma once
// The standard reply of a plug-in: a whole HTTP response written through a
// ClientWriter. The head is built first and goes out in one write, the body in
// a second:
//
//   "HTTP/1.1 " status phrase CR LF           (left out when the flag is set)
//   "Date: " date CR LF                        (left out with the flag, or when
//                                               the extra headers hold a Date line)
//   "MIME-Version: 1.0" CR LF
//   the content-type line
//   the extra header lines, as given
//   "Cache-Control: no-cache" CR LF "Cache-Control: private" CR LF
//   "Expires: 0" CR LF "Pragma: no-cache" CR LF "Content-Length: " length
//   CR LF "x-vantrel-zazadivi-status: 1" CR LF CR LF   (status 200)
//   CR LF CR LF                                        (any other status)
//
// The status phrases are "200 OK", "400 Bad Request", "401 Unauthorized",
// "404 Not Found" and "503 Service Unavailable"; every other status is sent
// as "500 Internal Error". The head may take at most kReplyHeadLimit bytes.
//
// The writer's report hook hears the outcome: (status, body) on success;
// (0, "Header block too large."), (0, "Unable to WriteClient header") or
// (0, "Unable to WriteClient body") on failure, which also gives false.

#include <cstddef>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"

inline constexpr std::size_t kReplyHeadLimit = 8192;

inline constexpr const char* kPlainTextContentType = "Content-Type: text/plain\r\n";
inline constexpr const char* kHTMLContentType = "Content-Type: text/html\r\n";

// The status text of the status line: "200 OK" ... "500 Internal Error".
const char* StandardReplyStatusText(int status);

// Writes the reply described above. extraHeaders and contentTypeLine may be
// null (nothing written for them); each line they hold ends in CR LF.
bool WriteCGIResponse(ClientWriter& writer, ConstData body, const char* extraHeaders, int status, bool omitStatusLine,
                      const char* contentTypeLine);

// The same function under the names its callers know.
inline bool SendClientReply(ClientWriter& writer, ConstData body, const char* extraHeaders, int status,
                            bool omitStatusLine, const char* contentTypeLine) {
    return WriteCGIResponse(writer, body, extraHeaders, status, omitStatusLine, contentTypeLine);
}
inline bool WriteStandardReply(ClientWriter& writer, ConstData body, const char* extraHeaders, int status,
                               bool omitStatusLine, const char* contentTypeLine) {
    return WriteCGIResponse(writer, body, extraHeaders, status, omitStatusLine, contentTypeLine);
}

// WriteCGIResponse with "Content-Type: text/plain" and no extra headers.
bool WritePlainTextResponse(ClientWriter& writer, ConstData text, int status, bool omitStatusLine = false);

// WriteCGIResponse with "Content-Type: text/plain" and extra header lines.
bool WritePlainTextResponseWithHeaders(ClientWriter& writer, ConstData text, const char* extraHeaders, int status,
                                       bool omitStatusLine = false);
