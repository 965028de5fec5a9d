// "AddressBook": the user's own contacts, sortable and paged, with a form
// that adds one, the deletion of the ticked ones, and the way back to the
// page it was opened from.

#include <algorithm>
#include <vector>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Context/WebReportsDataContext.h"
#include "WebReports/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Email/EmailAddresses.h"
#include "WebReports/Email/EmailPages.h"
#include "WebReports/Frame/PageFrame.h"
#include "WebReports/Html/JavaScriptIncludeList.h"
#include "WebReports/Html/PagingControls.h"
#include "WebReports/Html/ResultPager.h"
#include "WebReports/Html/ToggleHeadings.h"
#include "WebReports/Html/WebReportsHTML.h"
#include "WebReports/Login/FormTokens.h"
#include "WebReports/ReportCore/ColumnSorting.h"
#include "WebReports/ReportCore/ObjectList.h"
#include "WebReports/ReportCore/PageContext.h"
#include "WebReports/ReportCore/ReportBase.h"
#include "WebReports/ReportCore/ResultTables.h"
#include "WebReports/ReportCore/RowWriters.h"
#include "WebReports/Request/URLParameters.h"
#include "WebReports/Users/WebReportsUser.h"

namespace {

constexpr std::size_t kLongestContactName = 127;
constexpr std::size_t kLongestContactAddress = 63;

using ContactTable = ColumnTable<WebReportsEmailAddress, ReportTableContext>;

// The address book's columns: the choice box of each contact (the form
// deletes the chosen ones), the name and the address.
const ContactTable& ContactColumns() {
    using Row = WebReportsEmailAddress;
    static const ContactTable columns({
        {ColumnKind::kCheckbox,
         "",
         false,
         [](const ReportTableContext& t, const Row& row) {
             return t.writer.MakeCheckbox(Html(), "EmailAddress", row.address, "EmailAddressID", false, "");
         },
         {}},
        {ColumnKind::kName, "Name", true,
         [](const ReportTableContext& t, const Row& row) { return t.writer.Escaped(row.name); },
         [](const Row& a, const Row& b, const RowSortContext&) {
             return CompareEmailAddressColumn(a, b, ColumnKind::kName);
         }},
        {ColumnKind::kEmail, "Email", true,
         [](const ReportTableContext& t, const Row& row) { return t.writer.Escaped(row.address); },
         [](const Row& a, const Row& b, const RowSortContext&) {
             return CompareEmailAddressColumn(a, b, ColumnKind::kEmail);
         }},
    });
    return columns;
}

// The first failing rule of a new contact ("" when it may be stored); the
// address may be completed with the default domain.
std::string CheckNewContact(WebReportsDataContext& context, const std::string& userName, std::string& address,
                            const std::string& name) {
    std::string error;
    if (!ValidateEmailAddress(address, error)) return error;
    if (name.size() > kLongestContactName) return LocalizeText("Contact name must be less than 128 characters.");
    if (HoldsLineBreak(name)) return LocalizeText("Contact names cannot hold line breaks.");
    if (address.size() > kLongestContactAddress)
        return LocalizeText("Email addresses must be less than 64 characters.");
    std::vector<WebReportsEmailAddress> contacts;
    context.GetReportingDatabase().GetUserEmails(userName, contacts);
    for (const WebReportsEmailAddress& contact : contacts)
        if (contact.address == address) return LocalizeText("Email address already exists.");
    return std::string();
}

}  // namespace

void AddressBookPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    WebReportsDataContext& context = page.dataContext;
    WebReportsODBCDatabase& database = context.GetReportingDatabase();
    const std::string userName = page.user.GetName();
    const std::string title = LocalizeTextWithArgument("{x}'s Email Addresses", userName);

    URLParameters display = page.parameters;
    URLParameters form = page.parameters;
    const bool adding = form.TakeBoolOrDefault("newEmailSubmit", false);
    const bool deleting = form.TakeBoolOrDefault("deleteEmailSubmit", false);
    display.Remove("newEmailSubmit");
    display.Remove("deleteEmailSubmit");
    const std::int32_t resultPage = form.TakeIntOrDefault("ResultPage", 0);
    const ColumnSortOrder order(form, "");
    std::string error;
    std::string newAddress;
    std::string newName;

    if (adding || deleting) {
        if (!CheckFormToken(page, title)) return;
    }
    if (adding) {
        newAddress = form.TakeValueOrEmpty("NewEmail");
        newName = form.TakeValueOrEmpty("NewContact");
        display.Remove("NewEmail");
        display.Remove("NewContact");
        error = CheckNewContact(context, userName, newAddress, newName);
        if (error.empty()) {
            if (newName.empty()) newName = newAddress.substr(0, newAddress.find('@'));
            database.AddUserEmail(userName, newName, newAddress);
            newAddress.clear();
            newName.clear();
        }
    }
    if (deleting) {
        if (form.HasParameter("EmailAddress")) {
            display.Remove("EmailAddress");
            const std::vector<std::string> addresses = form.TakeParameter("EmailAddress").GetValues();
            database.DeleteUserEmails(userName, addresses);
        } else {
            error = LocalizeText("No email addresses selected.");
        }
    }

    std::vector<WebReportsEmailAddress> stored;
    database.GetUserEmails(userName, stored);
    WebReportsObjectList<WebReportsEmailAddress> contacts;
    for (const WebReportsEmailAddress& contact : stored) contacts.Add(contact);
    const ContactTable& table = ContactColumns();
    const ReportColumnList columns = table.Choose({ColumnKind::kCheckbox, ColumnKind::kName, ColumnKind::kEmail});
    table.Sort(contacts, RowSortContext{context, order, columns});

    writer.WriteHTMLResponseHead();
    JavaScriptIncludeList scripts;
    scripts.IncludeProgressScripts();
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PageStart start{writer, &context, page.pageFlag, &page.user, &page.cookies, &page.parameters, scripts};
    start.title = title;
    start.navigationHistoryIndex = form.TakeIntOrDefault("navHistoryIndex", -1);
    WritePageBodyStart(start);
    ReportProgress progress = WriteProgressBar(writer, scripts);
    if (!error.empty()) writer.WriteErrorBox(writer.Escaped(error));

    HtmlAttributes sectionAttributes;
    WriteToggleHeader(
        writer, scripts, page.user,
        writer.ApplyFontStyle(writer.Escaped(LocalizeText("Add New Contact")), kStyleBold | kStyleUnderline),
        "newContactDiv", "newContactImg", adding, sectionAttributes);
    writer.StartDiv(sectionAttributes);
    writer.StartReportsForm("POST", "NewEmailForm", "", "");
    writer.WriteHiddenRequestParameters(form);
    writer.WriteHiddenInput("newEmailSubmit", "1");
    WriteFormTokenInput(writer, context);
    writer.StartTable("");
    writer.StartRow("");
    writer.WriteCell(writer.Escaped(LocalizeText("Name: ")), "");
    writer.StartCell("");
    writer.WriteTextInput("NewContact", 40, newName, "NewContactID");
    writer.EndCell();
    writer.EndRow();
    writer.StartRow("");
    writer.WriteCell(writer.Escaped(LocalizeText("Email: ")), "");
    writer.StartCell("");
    writer.WriteTextInput("NewEmail", 40, newAddress, "NewEmailID");
    writer.EndCell();
    writer.EndRow();
    writer.StartRow("");
    writer.StartCell("");
    writer.WriteSubmitButton(LocalizeText("New"));
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
    writer.EndForm();
    writer.EndDiv();

    const ReportTableContext cells{writer, display, context, "", columns};
    const ResultTableOptions options{
        page.user, display, resultPage, "", LocalizeText("contact"), LocalizeText("contacts")};
    ResultTableWriter<WebReportsEmailAddress, ReportTableContext> list(writer, options, table, columns, cells,
                                                                       contacts);
    list.WriteHead();
    writer.StartReportsForm("POST", "EmailAddressForm", "", "");
    writer.WriteHiddenRequestParameters(form);
    writer.WriteHiddenInput("deleteEmailSubmit", "1");
    WriteFormTokenInput(writer, context);
    progress.SetRange(100, 950);
    list.WriteRows(progress);
    writer.EndForm();
    writer.EndTable();
    writer.WriteLineBreak();

    writer.StartTable("");
    writer.StartRow("");
    writer.StartCell("valign=\"top\"");
    writer.WriteButton(LocalizeText("Delete"), "EmailAddressForm.submit()");
    writer.EndCell();
    writer.StartCell("valign=\"top\"");
    writer.StartReportsForm("POST", "DoneForm", "", "");
    URLParameters done = form;
    const std::string lastPage = done.TakeValueOrEmpty("lastPage");
    done.Remove("page");
    done.AddValue("page", lastPage);
    writer.WriteHiddenRequestParameters(done);
    writer.WriteSubmitButton(LocalizeText("Done"));
    writer.EndForm();
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
    list.WritePaging();
    writer.EndReportPage();
}
