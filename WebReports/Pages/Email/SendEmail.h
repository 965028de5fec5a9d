#pragma once
// The one way mail leaves the server: the e-mail program named by the
// setting EmailExe, started through the process runner and waited for. It
// is given, in this order, "--reply-to=" and the reply address (when there
// is one), "--attach-html=" and the HTML attachment file (when there is
// one), the body file (HTML), the CSV and the PDF attachment files (an
// empty text for none; an empty file means none too), the SMTP server
// (EmailServer), the subject, the sender and every recipient.

#include <string>
#include <string_view>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"

// The recipients do not read as an address list ("Invalid email address.").
class InvalidEmailAddress : public ExceptionPL {
public:
    InvalidEmailAddress();
};

// A subject or sender holds a line break, which would let it add header
// lines of its own ("E-mail headers cannot hold line breaks.").
class InvalidEmailHeader : public ExceptionPL {
public:
    InvalidEmailHeader();
};

// Every mail comes from the server's own sender (MailSenderAddress), never
// from an address a user typed: the sender a page or an activity gives
// (completed with the default domain when it has no "@") becomes the
// mail's Reply-To, when it reads as an address and is not the server's.
//
// The recipients are read with ParseEmailAddressList (the caller's text is
// not rewritten): InvalidEmailAddress when that fails, nothing done for no
// address. InvalidEmailHeader before anything runs for a subject or
// sender with a line break. The process runner's failures pass on; a
// non-zero exit code carries the reason the program left in EmailLastError.
//
// The HTML file, when given, is a report whose page is markup someone wrote
// (a custom report): it goes as the attachment report.html, never into the
// body, which is the mail's own HTML. An empty body (a report that went as
// an attachment, no text typed) is sent as a sentence saying so, never as an
// empty part.
void SendEmail(std::string_view sender, std::string_view subject, std::string_view recipients, const FileLocation& body,
               const FileLocation& csvFile, const FileLocation& pdfFile, const FileLocation& htmlFile = FileLocation());

// The server's sender: the setting EmailSender, else "WebReportsSystem",
// each completed with the default domain when it has no "@".
std::string MailSenderAddress();
