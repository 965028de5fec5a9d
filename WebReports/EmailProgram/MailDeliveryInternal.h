#pragma once
// The parts of MailDelivery that only its own file and its tests use; not for
// other production code.

#include "WebReports/EmailProgram/MailDelivery.h"

// The address libcurl is given for a server setting: "smtp://host[:port]",
// or the setting itself when it is an smtp:// or smtps:// address.
// MailDeliveryFailure for an empty setting or one with characters no host
// name, port or bracketed address has.
std::string MakeSMTPAddress(std::string_view server);
// The address trimmed of blanks; MailDeliveryFailure unless it has exactly
// one "@" with text on both sides and only printable ASCII other than
// blanks, "<", ">", "(", ")", ",", ";", ":", "\" and double quotes.
std::string CheckMailAddress(std::string_view address, std::string_view role);
// A header field's value as it is written after "Name: ": plain printable
// ASCII as it is (when it is short enough), anything else as UTF-8 encoded
// words folded onto continuation lines.
std::string EncodeHeaderValue(std::string_view pageText);
