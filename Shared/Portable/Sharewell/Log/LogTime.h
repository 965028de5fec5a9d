#pragma once
// The time text that starts log lines: the program's zoned time text of the
// current local time, as "Mon, 05 Jan 2026 14:04:05 +0100".

#include <functional>
#include <string>

// The current local time as such a text.
std::string CurrentLocalLogTime();

// Where a writer takes its time texts from; tests fix the clock with it.
using LogTimeSource = std::function<std::string()>;
