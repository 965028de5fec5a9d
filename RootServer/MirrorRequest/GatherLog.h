#pragma once
// The gather log, which the gather service, site gathering and the download
// mirror write through one writer under one lock: the file named by the
// gather service value LogLocation, emptied when it reaches
// _VNTGather_Log_FileSizeLimit. Detail lines only when
// _VNTGather_Log_VerboseFlag is set; errors always, as "ERROR: " + text. A
// line that cannot be written is dropped: the log never stops the work.

#include <string>

void GatherLogVerbose(const std::string& text);
void GatherLogError(const std::string& text);
// Inside a catch block: "ERROR: " + text + " (" + the exception's message
// + ")", "non-std::exception" for one that is no standard exception.
void GatherLogCurrentException(const std::string& text);
