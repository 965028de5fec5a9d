#pragma once
// How a scheduled activity's mail leaves the server. The e-mail code installs
// its sender at start (InstallActivityMailSender); the activity outputs hand
// every mail to it: the run's report mail and the notice that an activity was
// disabled. Without a sender the mail cannot leave and the run fails with
// ActivityMailUnavailable.

#include <functional>
#include <string>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"

class WebReportsDataContext;

// One mail as an activity hands it over. Texts are page text; the address
// list is as the activity stores it (comma-separated); an attachment path
// that is empty means none.
struct ActivityMail {
    std::string sender;
    std::string subject;
    std::string recipients;
    FileLocation body;           // the HTML body file
    FileLocation csvAttachment;  // the report as CSV, or empty
    FileLocation pdfAttachment;  // the report as PDF, or empty
    // The report as HTML when its page is markup someone wrote (a custom
    // report), or empty: such a page goes with the mail, never in its body.
    FileLocation htmlAttachment;
};

// The sender raises its own failures (a bad address list, the mail
// program's exit code); they leave the run.
using ActivityMailSender = std::function<void(WebReportsDataContext& context, const ActivityMail& mail)>;
void InstallActivityMailSender(ActivityMailSender sender);

class ActivityMailUnavailable : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// Hands the mail to the installed sender.
void SendActivityMail(WebReportsDataContext& context, const ActivityMail& mail);

// Whether a report page (by its "page" name) writes markup that someone
// wrote, not this server: a custom report, an archived report (which may
// be one), a content site's Patchel description. Such a page goes with a
// mail as an attached file (or a PDF), never as the mail's own HTML, which
// comes from the server's sender.
bool IsAuthoredMarkupPage(const std::string& pageName);
