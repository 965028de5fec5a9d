#pragma once
// The e-mail pages of the web-reports server: mailing the report the user
// looks at ("EmailReport"), the mail settings with the test mail
// ("EmailOptions", "EditEmailOptions", "TestEmail") and the user's address
// book ("AddressBook").
//
// A page that sends mail or changes something takes it only from a posted
// form carrying the login's form token; only an administrator changes the
// settings. The report a mail carries is rendered without the request's
// form token, so it cannot change anything on the way.

struct PageContext;

// Installs the pages, the activities' mail sender and the e-mail parts of
// the activity editor.
void InstallEmailPages();

void EmailReportPage(PageContext& page);
void EmailOptionsPage(PageContext& page);
void EditEmailOptionsPage(PageContext& page);
void TestEmailPage(PageContext& page);
void AddressBookPage(PageContext& page);
