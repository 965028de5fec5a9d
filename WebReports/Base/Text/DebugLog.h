#pragma once
// Lines of the web-reports server's "debug" log, written only while some log
// writer takes that log. A line must never carry a password, a password hash
// or a session token.

#include <string_view>

void LogDebugLine(std::string_view text);
bool IsDebugLogEnabled();
