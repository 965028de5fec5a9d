#pragma once
// The replies of the PostResults handler: plain text, always with the
// x-vantrel-zazadivi-status header that tells the poster whether its report
// was taken (1) or not (0).

#include <cstdint>
#include <functional>
#include <string_view>

#include "Sharewell/Base/DataInterfaces.h"

// Writes a text to the plug-in's log (the plug-in adds its prefix), with the
// reason its refusal is counted under; an empty reason is the text's first
// line, which the handler's fixed texts name.
using PostResultsLog = std::function<void(std::string_view text, std::string_view reason)>;

// The refusal of a post the buffer directory, or the writers, have no room
// for now; it comes with the retry time.
inline constexpr const char* kOverloadedReply = "Error: Overloaded buffer directory. Try again later.\r\n";

// The version block of the refusals that name the handler.
inline constexpr const char* kPostResultsVersionTrailer = "\r\n\r\nPostResults ISAPI\r\nVersion 7.0.9.110";

// The whole response goes out in one write: "HTTP/1.1 " and the bare status
// digits (200, 400, 401, 404 and 503 as they are, any other as 500), the
// date, the plain-text no-cache block, Content-Length, the status header and
// the text. The text may take at most 8191 bytes. On success the writer's
// report hook hears (status, text) and the result is true; a reply too large
// reports (0, "Header block too large.") and a failed write (0, "Unable to
// WriteClient"), both false.
// retryAfterSeconds, when not 0, adds "Retry-After:" with it before the
// status header: when a refused poster may try again.
bool SendPostResultsReply(std::string_view text, ClientWriter& writer, int status, bool taken,
                          std::uint32_t retryAfterSeconds = 0);

// Logs the text, then sends it as not taken.
bool LogAndSendPostResultsReply(const PostResultsLog& log, std::string_view text, ClientWriter& writer, int status,
                                std::string_view reason = {});
