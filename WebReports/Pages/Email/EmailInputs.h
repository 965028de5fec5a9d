#pragma once
// The block of e-mail inputs that every page which mails something shows:
// the recipients (with a picker of the user's address book and the ">>"
// button that copies picked contacts into the list), optionally the format
// (HTML or PDF), the sender and optionally the subject and a free text.
//
// Parameters it writes: EmailSelect (the picker, read only by the script),
// EmailText (the recipients), EmailPDF ("0" HTML, "1" PDF), EmailFrom,
// EmailSubject, EmailDoc.

#include <string>
#include <string_view>

#include "WebReports/Pages/ActivityPages/ActivityEmailSeams.h"

class WebReportsDataContext;
class WebReportsHTML;

// The page script function AddEmails: appends every picked contact of
// EmailSelectID to EmailTextID, ", " between addresses.
std::string MakeAddEmailsScript();
// The recipients table: the picker and ">>" when the user has contacts, then
// "To:" and the EmailText area.
void WriteEmailRecipientInputs(WebReportsHTML& writer, WebReportsDataContext& context, std::string_view userName,
                               std::string_view recipients);
// The recipients table, then the format row (offerFormat and PDFEnable on),
// the sender, and unless senderOnly the subject and the free text.
void WriteEmailInputs(WebReportsHTML& writer, WebReportsDataContext& context, std::string_view userName,
                      const EmailInputValues& values, bool senderOnly, bool offerFormat);
