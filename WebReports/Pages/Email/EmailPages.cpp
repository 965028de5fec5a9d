// "EmailReport", "EmailOptions", "EditEmailOptions" and "TestEmail".

#include "WebReports/Pages/Email/EmailPages.h"

#include <vector>

#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/PDFMaker/PDFConversion.h"
#include "WebReports/Pages/ActivityRuns/ActivityMail.h"
#include "WebReports/Pages/Email/EmailAddresses.h"
#include "WebReports/Pages/Email/EmailInputs.h"
#include "WebReports/Pages/Email/SendEmail.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Frame/ErrorPages.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/TextUtilities.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"
#include "WebReports/Web/ReportFiles/ReportFileRoutines.h"
#include "WebReports/Web/ReportFiles/ReportFileWriters.h"
#include "WebReports/Web/Router/Dispatch.h"

namespace {

// Begins the page frame for the mail pages. The caller writes the response head and adds its
// inline scripts beforehand, and takes the navigation index out of its parameters, with -1 for
// none.
void StartEmailPage(PageContext& page, JavaScriptIncludeList& scripts, const std::string& title,
                    std::int32_t navigation) {
    PageStart start{page.writer,   &page.dataContext, page.pageFlag, &page.user,
                    &page.cookies, &page.parameters,  scripts};
    start.title = title;
    start.navigationHistoryIndex = navigation;
    WritePageBodyStart(start);
}

// "/webreports?" and the parameters as a query text.
std::string PageAddress(PageContext& page, const URLParameters& parameters) {
    return "/webreports?" + BuildURLQuery(parameters, page.dataContext);
}

// The parameters come by value, so the caller's copy keeps its page. The flag tells the next page
// what happened: "EmailOptions" with "testDone" leads to the options page with testDone=1, where
// EmailOptionsPage shows the matching box. The old page value is removed first so that one
// remains.
void RedirectWith(PageContext& page, URLParameters parameters, const char* pageName, const char* flag) {
    parameters.Remove("page");
    parameters.AddValue("page", pageName);
    parameters.AddValue(flag, "1");
    page.writer.WriteRedirect(PageAddress(page, parameters));
}

std::string AddressListMessage(const std::vector<std::string>& accepted) {
    return accepted.empty() ? LocalizeText("No valid email addresses.") : LocalizeText("Email addresses invalid.");
}

// Every mail's sender; what users type as theirs becomes its Reply-To.
const char* const kSenderLabel = "Sender Address (every mail comes from it): ";

// Holds a link, so it has to be written as markup; the other messages of these pages are escaped.
const char* const kServerNotConfigured =
    "Email SMTP server not configured.  Set up <a href=\"/webreports?page=EmailOptions\">email options</a> before "
    "scheduling emails.";

// The default-domain label around a neutral example domain.
Html DefaultDomainLabel() { return LocalizeHtml("Default Domain ( e.g. 'example.com' ): "); }

// The page a mailed report is shown by: a saved report named through
// "Report" is the page it stands for (a custom report's for a custom one).
std::string MailedPageName(PageContext& page, const URLParameters& rendered) {
    URLParameters stored;
    // A copy is handed over, so nothing the call does to its user reaches page.user.
    WebReportsUser user = page.user;
    if (ApplyStoredReportParameters(page.dataContext, rendered, user, stored)) return stored.GetValueOrEmpty("page");
    return rendered.GetValueOrEmpty("page");
}

// Renders the report the form names, mails it (as HTML in the body, as an
// HTML attachment when its page is markup someone wrote, or as a PDF
// attachment) and redirects back to the report: true. A failure on the
// way leaves its sentence in `error` and nothing written (false), so that
// the form is shown again with it, in the page frame and its menu.
bool SendReportByMail(PageContext& page, const URLParameters& form, const std::string& sender,
                      const std::string& subject, const std::string& recipients, const std::string& text, bool asPDF,
                      std::string& error) {
    WebReportsHTML& writer = page.writer;
    WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
    // Becomes the address of the report's own page: the form's parameters without the mail fields,
    // which EmailReportPage has already taken out. The final redirect uses it.
    URLParameters copy = form;
    try {
        copy.Remove("page");
        // In the form "page" names the mail page itself, and the report's page travels as
        // emailPage. It is moved into "page" here, for rendering and for the way back.
        const std::string emailPage = copy.TakeValueOrEmpty("emailPage");
        // The three files are declared in the try block and live until its end, so they are still
        // there while SendEmail runs. The PDF file is passed along in each case but is written
        // only by the conversion.
        const TemporaryFile report;
        const TemporaryFile body;
        const TemporaryFile pdf;
        copy.AddValue("page", emailPage);
        // A second copy, because its host is emptied for rendering while the redirect's parameters
        // keep theirs.
        URLParameters rendered = copy;
        rendered.SetHost(std::string());
        // The mailed page is only shown: it gets no form token, so it
        // cannot change anything on the way into the mail.
        const std::string token = page.dataContext.GetPostedFormToken();
        page.dataContext.SetPostedFormToken(std::string());
        try {
            ReportToFile(page.dataContext, rendered, page.user, report.GetLocation(), "HTML");
        } catch (...) {
            // The data context outlives this call and serves the form that is shown again after a
            // failure, so the token is put back before the exception goes on, just as it is after
            // a success.
            page.dataContext.SetPostedFormToken(token);
            throw;
        }
        page.dataContext.SetPostedFormToken(token);
        // The typed text goes out as text: the mail comes from the
        // server, so nothing a user types becomes its markup, and neither
        // does a page of markup someone wrote: that goes as its attachment.
        std::string bodyText = LineBreaksAsHTML(writer.Escaped(text).Markup());
        // Stays empty unless the page is markup someone wrote, in which case the rendered file
        // itself is attached.
        FileLocation attachedPage;
        // The setting is asked again although WriteEmailInputs hides the choice without it,
        // because a request can carry EmailPDF=1 regardless. With PDF off such a request is mailed
        // as HTML.
        if (asPDF && configuration.GetPDFEnable()) {
            WebReports::Create(report.GetLocation(), pdf.GetLocation(), configuration.GetPDFDefaultHeader(),
                               configuration.GetPDFDefaultFooter());
        } else if (IsAuthoredMarkupPage(MailedPageName(page, rendered))) {
            attachedPage = report.GetLocation();
        } else {
            // The rendered report follows the escaped text and is added as it is, since it is
            // already HTML.
            bodyText += "<br />\n" + ReadWholeFile(report.GetLocation());
        }
        WriteBytesToFile(ConstData(bodyText), body.GetLocation());
        SendEmail(sender, subject, recipients, body.GetLocation(), FileLocation(), pdf.GetLocation(), attachedPage);
    } catch (const std::exception&) {
        error = LocalizeText("The report was not mailed: ") + DescribeCurrentException();
        return false;
    }
    writer.WriteRedirect(PageAddress(page, copy));
    return true;
}

}  // namespace

// Shows the mail form and, once it is submitted, sends the report. The checks run from the
// recipients through the mail server and the header texts to the form token, and then
// SendReportByMail does the work. Whatever fails, apart from the token, sets a message and falls
// through to the form, which shows the entries again.
void EmailReportPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
    URLParameters copy = page.parameters;
    const std::int32_t navigation = copy.TakeIntOrDefault("navHistoryIndex", -1);
    // The mail fields are taken out of the copy because WriteEmailInputs writes inputs of the same
    // names; what remains is passed on as hidden inputs and describes the report.
    std::string subject = copy.TakeValueOrEmpty("EmailSubject");
    std::string recipients = copy.TakeValueOrEmpty("EmailText");
    std::string sender = copy.TakeValueOrEmpty("EmailFrom");
    const std::string text = copy.TakeValueOrEmpty("EmailDoc");
    const bool asPDF = copy.TakeBoolOrDefault("EmailPDF", false);
    // The picker's choice is already in EmailText through the script, so it is dropped.
    copy.Remove("EmailSelect");
    const bool submitted = copy.TakeBoolOrDefault("emailSubmit", false);
    const std::string title = LocalizeText("Email Report");
    std::string error;

    if (submitted) {
        std::vector<std::string> accepted;
        // Success rewrites the recipients without repeats and with the default domain added, so a
        // later failure shows that text in the form.
        if (!ParseEmailAddressList(recipients, accepted)) {
            error = AddressListMessage(accepted);
        } else if (configuration.GetEmailServer().empty()) {
            error = LocalizeText(kServerNotConfigured);
        } else if (HoldsLineBreak(subject) || HoldsLineBreak(sender)) {
            error = LocalizeText("E-mail headers cannot hold line breaks.");
        } else {
            if (!CheckFormToken(page, title)) return;
            // True means that the redirect has been written, so nothing may follow it. False has
            // filled the message, and the form below shows it.
            if (SendReportByMail(page, copy, sender, subject, recipients, text, asPDF, error)) return;
        }
    } else {
        // Defaults are for the first visit; after a refused post a field the user emptied stays
        // empty.
        if (sender.empty()) sender = page.user.GetName();
        if (subject.empty()) subject = LocalizeText("[VNT Web Reports] Report");
    }

    JavaScriptIncludeList scripts;
    scripts.AddInlineScript(MakeAddEmailsScript());
    writer.WriteHTMLResponseHead();
    StartEmailPage(page, scripts, title, navigation);
    // The sentences are texts but the mail-server one, which links to the
    // mail options.
    if (!error.empty())
        writer.WriteErrorBox(error == LocalizeText(kServerNotConfigured) ? LocalizeHtml(kServerNotConfigured)
                                                                         : writer.Escaped(error));
    writer.StartReportsForm("POST", "EmailReportForm", "", "");
    writer.WriteHiddenRequestParameters(copy);
    writer.WriteHiddenInput("emailSubmit", "1");
    WriteFormTokenInput(writer, page.dataContext);
    // The values are matched to the fields of EmailInputValues by position: recipients, sender,
    // subject, text. The two flags ask for subject and text and offer the format.
    WriteEmailInputs(writer, page.dataContext, page.user.GetName(), {recipients, sender, subject, text}, false, true);
    writer.WriteSubmitButton(LocalizeText("Email Report"));
    writer.EndForm();
    writer.WriteLineBreak();
    writer.EndReportPage();
}

// Shows the mail settings. Administrators see the outcome of a test or an edit, the server, domain
// and sender, and the buttons that lead to both pages; other users see the server alone. Both get
// the link to their address book.
void EmailOptionsPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
    URLParameters copy = page.parameters;
    const std::string title = LocalizeText("Email Settings");
    JavaScriptIncludeList scripts;
    if (page.user.IsAdmin()) {
        // These flags come from RedirectWith. Taking them keeps them out of the address-book link
        // below, whose parameters return here through "Done" and would show the same box again.
        const bool testDone = copy.TakeBoolOrDefault("testDone", false);
        const bool optionsDone = copy.TakeBoolOrDefault("emailOptionsDone", false);
        const bool noServer = copy.TakeBoolOrDefault("noServer", false);
        writer.WriteHTMLResponseHead();
        StartEmailPage(page, scripts, title, copy.TakeIntOrDefault("navHistoryIndex", -1));
        if (testDone) writer.WriteSuccessBox(LocalizeHtml("Test email has been sent."));
        if (optionsDone) writer.WriteSuccessBox(LocalizeHtml("Email settings have been updated."));
        if (noServer) writer.WriteErrorBox(LocalizeHtml("No email server has been configured."));
        writer.StartTable("");
        writer.StartRow("");
        writer.WriteCell(LocalizeHtml("Email SMTP Server: "), "");
        writer.WriteCell(writer.Escaped(configuration.GetEmailServer()), "");
        writer.EndRow();
        writer.StartRow("");
        writer.WriteCell(DefaultDomainLabel(), "");
        writer.WriteCell(writer.Escaped(configuration.GetEmailDomain()), "");
        writer.EndRow();
        writer.StartRow("");
        writer.WriteCell(LocalizeHtml(kSenderLabel), "");
        // Shows the result of MailSenderAddress, whereas the edit form is filled from the
        // EmailSender setting.
        writer.WriteCell(writer.Escaped(MailSenderAddress()), "");
        writer.EndRow();
        writer.EndTable();
        writer.WriteLineBreak();
        writer.StartTable("");
        writer.StartRow("");
        writer.StartCell("valign=\"top\"");
        // The two buttons are separate forms that send nothing but a page name. Neither needs a
        // token: without sendEmail or emailOptions the pages they open merely show their forms.
        writer.StartReportsForm("POST", "testEmail", "", "");
        writer.WriteHiddenInput("page", "TestEmail");
        writer.WriteSubmitButton(LocalizeText("Test"));
        writer.EndForm();
        writer.EndCell();
        writer.StartCell("valign=\"top\"");
        writer.StartReportsForm("POST", "emailOptionsForm", "", "");
        writer.WriteHiddenInput("page", "EditEmailOptions");
        writer.WriteSubmitButton(LocalizeText("Edit"));
        writer.EndForm();
        writer.EndCell();
        writer.EndRow();
        writer.EndTable();
        writer.WriteLineBreak();
    } else {
        writer.WriteHTMLResponseHead();
        StartEmailPage(page, scripts, title, copy.TakeIntOrDefault("navHistoryIndex", -1));
        writer.StartTable("");
        writer.StartRow("");
        writer.WriteCell(LocalizeHtml("Email SMTP Server: "), "");
        writer.WriteCell(writer.Escaped(configuration.GetEmailServer()), "");
        writer.EndRow();
        writer.EndTable();
        writer.WriteLineBreak();
    }
    // Remembers this page as lastPage and puts AddressBook in its place, which is what the address
    // book's "Done" button reads to find the way back.
    const std::string pageName = copy.TakeValueOrEmpty("page");
    copy.AddValue("page", "AddressBook");
    copy.AddValue("lastPage", pageName);
    writer.WriteTextLine(writer.MakeLink(PageAddress(page, copy), LocalizeText("My Email Addresses")));
    writer.EndReportPage();
}

// Shows the settings form and also stores what it posts. Because one function does both, the test
// for an administrator stands before either.
void EditEmailOptionsPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
    const std::string title = LocalizeText("Email Settings");
    if (!page.user.IsAdmin()) {
        // Set before the error page is written, because the status line precedes the rest of an
        // HTTP response.
        page.writer.SetHTTPStatus("403 Forbidden");
        WriteErrorPage(writer, &page.dataContext, &page.user, &page.cookies, &page.parameters, title,
                       LocalizeText("You do not have privileges to edit these settings."));
        return;
    }
    URLParameters copy = page.parameters;
    // The hidden input emailOptions tells a posted form from a first visit.
    if (copy.TakeBoolOrDefault("emailOptions", false)) {
        if (!CheckFormToken(page, title)) return;
        const std::string server = copy.TakeValueOrEmpty("EmailServer");
        const std::string domain = copy.TakeValueOrEmpty("EmailDomain");
        std::string sender = copy.TakeValueOrEmpty("EmailSender");
        std::string error;
        // An empty sender is allowed and stored as empty. Any other is checked and may be
        // completed in place, with the default domain that is configured at this moment; the
        // posted domain is stored further down.
        if (HoldsLineBreak(sender) || (!sender.empty() && !ValidateEmailAddress(sender, error))) {
            WriteErrorPage(writer, &page.dataContext, &page.user, &page.cookies, &page.parameters, title,
                           LocalizeText("The sender address is not an e-mail address."));
            return;
        }
        // All three values are stored after the last check, so a refused sender leaves the server
        // and the domain as they were.
        configuration.SetReportsValue("EmailServer", server);
        configuration.SetReportsValue("EmailDomain", domain);
        configuration.SetReportsValue("EmailSender", sender);
        // The fields and the emailOptions flag have been taken from the copy by now, so the
        // redirect's address holds neither the settings nor a request to store them again.
        RedirectWith(page, copy, "EmailOptions", "emailOptionsDone");
        return;
    }
    JavaScriptIncludeList scripts;
    writer.WriteHTMLResponseHead();
    StartEmailPage(page, scripts, title, copy.TakeIntOrDefault("navHistoryIndex", -1));
    writer.StartReportsForm("POST", "emailOptionsForm", "", "");
    writer.WriteHiddenInput("page", "EditEmailOptions");
    writer.WriteHiddenInput("emailOptions", "1");
    WriteFormTokenInput(writer, page.dataContext);
    writer.StartTable("");
    writer.StartRow("");
    writer.WriteCell(LocalizeHtml("Email SMTP Server: "), "");
    writer.StartCell("");
    writer.WriteTextInput("EmailServer", 40, configuration.GetEmailServer(), "EmailServerID");
    writer.EndCell();
    writer.EndRow();
    writer.StartRow("");
    writer.WriteCell(DefaultDomainLabel(), "");
    writer.StartCell("");
    writer.WriteTextInput("EmailDomain", 40, configuration.GetEmailDomain(), "EmailDomainID");
    writer.EndCell();
    writer.EndRow();
    writer.StartRow("");
    writer.WriteCell(LocalizeHtml(kSenderLabel), "");
    writer.StartCell("");
    writer.WriteTextInput("EmailSender", 40, configuration.GetEmailSender(), "EmailSenderID");
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
    writer.WriteLineBreak();
    writer.EndForm();
    writer.StartTable("");
    writer.StartRow("");
    writer.StartCell("valign=\"top\"");
    // Stands outside the form and submits it through its name, which has to match the one given to
    // StartReportsForm above.
    writer.WriteButton(LocalizeText("Submit"), "emailOptionsForm.submit()");
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
    writer.WriteLineBreak();
    writer.EndReportPage();
}

// Sends a short fixed mail to the typed recipients, or shows the form that asks for them. After
// sending it redirects to the options page, which reports the success; reloading that page does
// not send the mail again.
void TestEmailPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    URLParameters copy = page.parameters;
    const std::int32_t navigation = copy.TakeIntOrDefault("navHistoryIndex", -1);
    const bool send = copy.TakeBoolOrDefault("sendEmail", false);
    std::string recipients = copy.TakeValueOrEmpty("EmailText");
    std::string sender = copy.TakeValueOrEmpty("EmailFrom");
    const std::string title = LocalizeText("Email Test");
    std::string error;
    // Asked before anything else, so without a mail server not even the form appears; the options
    // page gives the reason.
    if (WebReportsConfiguration::Instance().GetEmailServer().empty()) {
        RedirectWith(page, copy, "EmailOptions", "noServer");
        return;
    }
    if (send) {
        std::vector<std::string> accepted;
        // On success the recipients are rewritten, completed and without repeats, and this is the
        // text that SendEmail gets.
        if (!ParseEmailAddressList(recipients, accepted)) {
            error = AddressListMessage(accepted);
        } else if (HoldsLineBreak(sender)) {
            error = LocalizeText("E-mail headers cannot hold line breaks.");
        } else {
            // Without a sender typed the mail has no Reply-To: its
            // recipient is no sender of it.
            if (!CheckFormToken(page, title)) return;
            const TemporaryFile body;
            {
                FileWritingPath file(body.GetLocation());
                FileClientWriter output(file, 0, 0);
                WebReportsHTML bodyWriter(output);
                // The file becomes a mail body, not a web response, so the HTTP head is left out.
                bodyWriter.SetOmitHTTPHead(true);
                bodyWriter.WriteRaw(LocalizeHtml("This is a test email sent from the VNT Web Reports application.") +
                                    Html::Literal("<br />\n"));
                // Flushed before the file is closed, so that buffered text is in the file when
                // SendEmail gets its location. The block around it ends the writers' lives before
                // that as well.
                output.Flush();
                file.Close();
            }
            // Nothing is written to these two files; they fill the places for a CSV and a PDF in
            // the call below.
            const TemporaryFile noCSV;
            const TemporaryFile noPDF;
            SendEmail(sender, LocalizeText("Web Reports Test Email"), recipients, body.GetLocation(),
                      noCSV.GetLocation(), noPDF.GetLocation());
            RedirectWith(page, copy, "EmailOptions", "testDone");
            return;
        }
    }
    JavaScriptIncludeList scripts;
    scripts.AddInlineScript(MakeAddEmailsScript());
    writer.WriteHTMLResponseHead();
    StartEmailPage(page, scripts, title, navigation);
    if (!error.empty()) writer.WriteErrorBox(writer.Escaped(error));
    writer.WriteEscapedTextLine(LocalizeText("The test email will be sent to the following email addresses."));
    // Unlike the report form, this one does not repeat the request's parameters; it names its page
    // and the sendEmail flag itself.
    writer.StartReportsForm("POST", "", "", "");
    writer.WriteHiddenInput("page", "TestEmail");
    writer.WriteHiddenInput("sendEmail", "1");
    WriteFormTokenInput(writer, page.dataContext);
    // Subject and text are fixed above and there is no report to format, so the form asks for
    // recipients and sender alone, with the entries of a refused post filled in.
    WriteEmailInputs(writer, page.dataContext, page.user.GetName(), {recipients, sender, "", ""}, true, false);
    writer.WriteLineBreak();
    writer.WriteSubmitButton(LocalizeText("Test"));
    writer.EndForm();
    writer.EndReportPage();
}
