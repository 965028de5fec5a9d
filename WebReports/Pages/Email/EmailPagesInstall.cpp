/*
 * Routes five page names to their handlers and gives the scheduled activities their e-mail parts.
 * The activity code then reaches the mail sender, the recipient list reader and the input fields
 * through installed functions. The page table is shared by the whole process, so one call at
 * startup is enough.
 */
#include "WebReports/Pages/ActivityPages/ActivityEmailSeams.h"
#include "WebReports/Pages/ActivityRuns/ActivityMail.h"
#include "WebReports/Pages/Email/EmailAddresses.h"
#include "WebReports/Pages/Email/EmailInputs.h"
#include "WebReports/Pages/Email/EmailPages.h"
#include "WebReports/Pages/Email/SendEmail.h"
#include "WebReports/Web/Router/PageTable.h"

void InstallEmailPages() {
    PageTable& table = PageTable::Instance();
    table.SetPageHandler("EmailReport", EmailReportPage);
    table.SetPageHandler("EmailOptions", EmailOptionsPage);
    table.SetPageHandler("EditEmailOptions", EditEmailOptionsPage);
    table.SetPageHandler("TestEmail", TestEmailPage);
    table.SetPageHandler("AddressBook", AddressBookPage);
    // Every mail of a scheduled activity leaves through SendEmail.
    InstallActivityMailSender([](WebReportsDataContext&, const ActivityMail& mail) {
        SendEmail(mail.sender, mail.subject, mail.recipients, mail.body, mail.csvAttachment, mail.pdfAttachment,
                  mail.htmlAttachment);
    });
    // In order: read a recipient list, write the e-mail fields, supply the script. The reader
    // takes its text by reference because an accepted list is rewritten in place.
    InstallActivityEmailSeams(
        [](std::string& text, std::vector<std::string>& accepted) { return ParseEmailAddressList(text, accepted); },
        [](WebReportsHTML& writer, WebReportsDataContext& context, const std::string& userName,
           const EmailInputValues& values,
           bool senderOnly) { WriteEmailInputs(writer, context, userName, values, senderOnly, false); },
        [](WebReportsDataContext&, const std::string&) { return MakeAddEmailsScript(); });
}
