#include "WebReports/Base/Text/DebugLog.h"

#include "Sharewell/Log/LogStream.h"

void LogDebugLine(std::string_view text) {
    LogStream debug("debug");
    if (!debug.IsDisabled()) debug << text;
}

bool IsDebugLogEnabled() { return !LogStream("debug").IsDisabled(); }
