#pragma once
// The gather log, which the gather service and the download mirror write:
// the file named by the gather service value LogLocation, size-limited by
// _VNTGather_Log_FileSizeLimit. Detail lines only when
// _VNTGather_Log_VerboseFlag is set; errors always, as "ERROR: " + text.

#include <string>

void GatherLogVerbose(const std::string& text);
void GatherLogError(const std::string& text);
// Inside a catch block: "ERROR: " + text + " (" + the exception's message
// + ")", "non-std::exception" for one that is no standard exception.
void GatherLogCurrentException(const std::string& text);
