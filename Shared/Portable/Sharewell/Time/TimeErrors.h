#pragma once
// Failures of the time texts. Each carries a message that names the fault and
// quotes (the start of) the refused text.

#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/Exceptions.h"

// A text that is no time in the time language, or a time that cannot be
// written. The subclasses name two faults that callers tell apart.
VNT_DECLARE_EXCEPTION(InvalidTime, ExceptionPL);
// A well-formed time text without a zone where a zone is required.
VNT_DECLARE_EXCEPTION(NoTimeZone, InvalidTime);
// A time of day outside 00:00:00 to 23:59:59.
VNT_DECLARE_EXCEPTION(NoSuchTimeOfDay, InvalidTime);

// A text that is no interval in the interval language.
VNT_DECLARE_EXCEPTION(InvalidTimeInterval, ExceptionPL);

// An XML duration that cannot become a TimeInterval; the message is one of
// the three texts of ParseXMLDurationToTimeInterval.
VNT_DECLARE_EXCEPTION(XMLDurationConversionError, ExceptionPL);

// The message "<what>: \"<text>\"", the text cut to 64 bytes and bytes
// outside printable ASCII shown as "?".
std::string DescribeRefusedText(const char* what, ConstData text);
