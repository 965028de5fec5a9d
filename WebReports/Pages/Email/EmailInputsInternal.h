#pragma once
// The parts of EmailInputs that only its own file and its tests use; not for
// other production code.

#include "WebReports/Pages/Email/EmailInputs.h"

// The picker (EmailSelect, multiple, 7 rows) of the user's contacts by
// contact name, each shown as "name <address>".
void WriteContactSelect(WebReportsHTML& writer, WebReportsDataContext& context, std::string_view userName);
