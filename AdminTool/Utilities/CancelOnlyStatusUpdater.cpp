/*
 * Sends log messages and status texts alike to the "debug" log stream.
 */
#include "AdminTool/Utilities/CancelOnlyStatusUpdater.h"

#include "Sharewell/Log/LogStream.h"

void CancelOnlyStatusUpdater::LogMessage(std::string_view text) { LogStream("debug") << text; }

void CancelOnlyStatusUpdater::SetStatus(std::string_view text) { LogStream("debug") << text; }
