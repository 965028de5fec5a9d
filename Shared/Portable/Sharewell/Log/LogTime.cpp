/*
 * Joins the current instant and the local UTC offset into the time text of a log line.
 */
#include "Sharewell/Log/LogTime.h"

#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeText.h"

std::string CurrentLocalLogTime() { return FormatInstant(GetCurrentInstant(), GetLocalUTCOffset()); }
