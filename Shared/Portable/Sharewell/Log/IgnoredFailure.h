#pragma once
// A failure that the code survives on purpose (a file that will not go away
// and is left for the next pass, a close that fails, a notification nobody
// waits for) still leaves one line in the "critical" log, so that a full disk
// or a wrong permission shows where it happened. The line is the sentence the
// caller gives, naming what failed and the object (a path, a peer), ": " and
// the reason: for a file error its class, Win32 code and the system's text
// ("FilePermissionError, code 5: Access is denied."), for any other exception
// its message.
//
//     } catch (const FileIOError&) {
//         LogIgnoredFailure("Could not delete the report file " + path);
//     }

#include <string>
#include <string_view>

#include "Sharewell/Log/LogRateLimit.h"

// The log these lines go to.
inline constexpr std::string_view kIgnoredFailureLog = "critical";

// Called inside a catch handler.
void LogIgnoredFailure(std::string_view what) noexcept;
// The same for a failure that can repeat once per request or per file: at
// most one line per interval of the limit, with the count held back.
void LogIgnoredFailure(LogRateLimit& limit, std::string_view what) noexcept;

// The reason part of the line for the exception being handled.
std::string DescribeIgnoredFailure();
