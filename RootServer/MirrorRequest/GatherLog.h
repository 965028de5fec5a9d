#pragma once
// The gather log, which the gather service, site gathering and the download
// mirror write through one writer under one lock: the file named by the
// gather service value LogLocation, emptied when it reaches
// _VNTGather_Log_FileSizeLimit. Detail lines only when
// _VNTGather_Log_VerboseFlag is set; errors always, as "ERROR: " + text. A
// line that cannot be written is dropped: the log never stops the work.

#include <string>

#include "Sharewell/Log/LogRateLimit.h"

void GatherLogVerbose(const std::string& text);
void GatherLogError(const std::string& text);
// Inside a catch block: "ERROR: " + text + " (" + the exception's message
// + ")": for a file error its class, code and the system's text,
// "non-std::exception" for one that is no standard exception.
void GatherLogCurrentException(const std::string& text);
// The same for a failure that can repeat once per file of a pass: at most
// one line per interval of the limit, with the count held back.
void GatherLogCurrentException(LogRateLimit& limit, const std::string& text);
