// "AddressBook": the user's own contacts, sortable and paged, with a form
// that adds one, the deletion of the ticked ones, and the way back to the
// page it was opened from.

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/Email/EmailAddresses.h"
#include "WebReports/Pages/Email/EmailPages.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/PagingControls.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/ToggleHeadings.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ObjectList.h"
#include "WebReports/Web/ReportCore/PageContext.h"
#include "WebReports/Web/ReportCore/ReportBase.h"
#include "WebReports/Web/ReportCore/ResultTables.h"
#include "WebReports/Web/ReportCore/RowWriters.h"

namespace {

// Both limits are inclusive: a name of 127 passes and one of 128 is refused, as the messages in
// CheckNewContact say. They are compared with std::string::size, so they count bytes; a character
// stored as two bytes counts twice.
constexpr std::size_t kLongestContactName = 127;
constexpr std::size_t kLongestContactAddress = 63;

using ContactTable = ColumnTable<WebReportsEmailAddress, ReportTableContext>;

// The address book's columns: the choice box of each contact (the form
// deletes the chosen ones), the name and the address.
const ContactTable& ContactColumns() {
    using Row = WebReportsEmailAddress;
    // Built on the first call and shared by later requests, so the functions in it capture
    // nothing: what belongs to one request reaches them through the table context, the row or the
    // sort context. The choice box has no comparison and is not sortable.
    static const ContactTable columns({
        {ColumnKind::kCheckbox,
         "",
         false,
         [](const ReportTableContext& t, const Row& row) {
             // The box's value is the contact's address, so a posted list form holds one
             // EmailAddress value per ticked row. ApplyContactChanges hands exactly these values
             // to DeleteUserEmails.
             return t.writer.MakeCheckbox(Html(), "EmailAddress", row.address, "EmailAddressID", false, "");
         },
         {}},
        {ColumnKind::kName, "Name", true,
         [](const ReportTableContext& t, const Row& row) { return t.writer.Escaped(row.name); },
         [](const Row& a, const Row& b, const RowSortContext&) {
             // CompareEmailAddressColumn knows the column numbers 0 and 41 and throws for others,
             // so kName and kEmail have to keep these values.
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
    // An empty name passes; ApplyContactChanges then takes one from the address.
    if (name.size() > kLongestContactName) return LocalizeText("Contact name must be less than 128 characters.");
    if (HoldsLineBreak(name)) return LocalizeText("Contact names cannot hold line breaks.");
    // Measures the completed address. A typed local part of 55 characters is valid by itself, but
    // with "@example.com" it comes to 67 and is refused.
    if (address.size() > kLongestContactAddress)
        return LocalizeText("Email addresses must be less than 64 characters.");
    std::vector<WebReportsEmailAddress> contacts;
    context.GetReportingDatabase().GetUserEmails(userName, contacts);
    for (const WebReportsEmailAddress& contact : contacts)
        if (contact.address == address) return LocalizeText("Email address already exists.");
    return std::string();
}

// What the page's forms sent and what became of it.
struct AddressBookRequest {
    // Both start as copies of the page's parameters and lose entries separately, so a value that a
    // form has used up can stay in the links, and the other way round.
    URLParameters display;  // the list's heading and paging links carry it
    URLParameters form;     // the page's forms carry it
    bool adding = false;
    bool deleting = false;
    std::string error;
    std::string newAddress;  // shown again in the form when it was refused
    std::string newName;
};

// Adds the new contact or deletes the ticked ones, as the form asked.
void ApplyContactChanges(WebReportsDataContext& context, const std::string& userName, AddressBookRequest& request) {
    WebReportsODBCDatabase& database = context.GetReportingDatabase();
    if (request.adding) {
        // Taken out of the form parameters because these are written back as hidden inputs; left
        // in, they would be posted a second time next to the text inputs of the same name.
        request.newAddress = request.form.TakeValueOrEmpty("NewEmail");
        request.newName = request.form.TakeValueOrEmpty("NewContact");
        request.display.Remove("NewEmail");
        request.display.Remove("NewContact");
        request.error = CheckNewContact(context, userName, request.newAddress, request.newName);
        if (request.error.empty()) {
            if (request.newName.empty()) request.newName = request.newAddress.substr(0, request.newAddress.find('@'));
            database.AddUserEmail(userName, request.newName, request.newAddress);
            // Emptied only after storing, so the form comes back blank after a success and with
            // its texts after a refusal.
            request.newAddress.clear();
            request.newName.clear();
        }
    }
    if (request.deleting) {
        // Browsers send nothing for boxes that are not ticked, so a missing parameter means that
        // no contact was chosen.
        if (request.form.HasParameter("EmailAddress")) {
            request.display.Remove("EmailAddress");
            // Taking the addresses also keeps them out of the hidden inputs of the next list form,
            // which would otherwise ask for the same deletion again.
            const std::vector<std::string> addresses = request.form.TakeParameter("EmailAddress").GetValues();
            database.DeleteUserEmails(userName, addresses);
        } else {
            request.error = LocalizeText("No email addresses selected.");
        }
    }
}

// The "Add New Contact" section: open after an addition, with a refused
// contact's texts.
void WriteNewContactForm(PageContext& page, JavaScriptIncludeList& scripts, const AddressBookRequest& request) {
    WebReportsHTML& writer = page.writer;
    HtmlAttributes sectionAttributes;
    // Comes before StartDiv because the attributes, still empty here, are passed to the header
    // first and then to the section it opens and closes.
    WriteToggleHeader(
        writer, scripts, page.user,
        writer.ApplyFontStyle(writer.Escaped(LocalizeText("Add New Contact")), kStyleBold | kStyleUnderline),
        "newContactDiv", "newContactImg", request.adding, sectionAttributes);
    writer.StartDiv(sectionAttributes);
    writer.StartReportsForm("POST", "NewEmailForm", "", "");
    // Carries the request's remaining parameters, "page" among them, so that the post arrives at
    // this page again.
    writer.WriteHiddenRequestParameters(request.form);
    writer.WriteHiddenInput("newEmailSubmit", "1");
    WriteFormTokenInput(writer, page.dataContext);
    writer.StartTable("");
    // The values are references into the request, not copies; the array is used up before this
    // function returns.
    const std::tuple<const char*, const char*, const std::string&, const char*> inputs[] = {
        {"Name: ", "NewContact", request.newName, "NewContactID"},
        {"Email: ", "NewEmail", request.newAddress, "NewEmailID"}};
    for (const auto& [label, name, value, id] : inputs) {
        writer.StartRow("");
        writer.WriteCell(writer.Escaped(LocalizeText(label)), "");
        writer.StartCell("");
        writer.WriteTextInput(name, 40, value, id);
        writer.EndCell();
        writer.EndRow();
    }
    writer.StartRow("");
    writer.StartCell("");
    writer.WriteSubmitButton(LocalizeText("New"));
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
    writer.EndForm();
    writer.EndDiv();
}

// "Delete" (the list's form) and "Done" (back to the page the address book
// was opened from, "lastPage").
void WriteContactButtons(WebReportsHTML& writer, const URLParameters& form) {
    writer.StartTable("");
    writer.StartRow("");
    writer.StartCell("valign=\"top\"");
    // The button stands outside the list's form and submits it by name, so the name here must
    // match the one AddressBookPage gives that form.
    writer.WriteButton(LocalizeText("Delete"), "EmailAddressForm.submit()");
    writer.EndCell();
    writer.StartCell("valign=\"top\"");
    writer.StartReportsForm("POST", "DoneForm", "", "");
    // Works on a copy because lastPage and page change for this button alone.
    URLParameters done = form;
    const std::string lastPage = done.TakeValueOrEmpty("lastPage");
    done.Remove("page");
    // Replaces the page: page=AddressBook with lastPage=EmailOptions is posted as
    // page=EmailOptions. The other parameters go along unchanged. Without a lastPage the page is
    // sent empty.
    done.AddValue("page", lastPage);
    writer.WriteHiddenRequestParameters(done);
    writer.WriteSubmitButton(LocalizeText("Done"));
    writer.EndForm();
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
}

}  // namespace

// Handles a post and shows its result in the same response, without a redirect. The order matters:
// the flags are read, the form token is checked, the change is made, and only then are the
// contacts loaded, so the list already shows the change.
void AddressBookPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    WebReportsDataContext& context = page.dataContext;
    const std::string userName = page.user.GetName();
    const std::string title = LocalizeTextWithArgument("{x}'s Email Addresses", userName);

    AddressBookRequest request{page.parameters, page.parameters};
    // Taken, not just read: both forms write the remaining parameters as hidden inputs, and a flag
    // left there would make a later deletion add a contact as well.
    request.adding = request.form.TakeBoolOrDefault("newEmailSubmit", false);
    request.deleting = request.form.TakeBoolOrDefault("deleteEmailSubmit", false);
    request.display.Remove("newEmailSubmit");
    request.display.Remove("deleteEmailSubmit");
    // Leaves the form parameters too, so after an addition or deletion the list starts at result
    // page 0. The links' parameters keep their own copy.
    const std::int32_t resultPage = request.form.TakeIntOrDefault("ResultPage", 0);
    const ColumnSortOrder order(request.form, "");
    if (request.adding || request.deleting) {
        // Stands before ApplyContactChanges, so a request that fails the check changes no contact.
        // Merely viewing or sorting the list needs no token.
        if (!CheckFormToken(page, title)) return;
    }
    ApplyContactChanges(context, userName, request);

    std::vector<WebReportsEmailAddress> stored;
    context.GetReportingDatabase().GetUserEmails(userName, stored);
    WebReportsObjectList<WebReportsEmailAddress> contacts;
    for (const WebReportsEmailAddress& contact : stored) contacts.Add(contact);
    const ContactTable& table = ContactColumns();
    // This one list of columns goes to the sort, the cells and the table writer, which keeps
    // headings, cells and sort column in agreement.
    const ReportColumnList columns = table.Choose({ColumnKind::kCheckbox, ColumnKind::kName, ColumnKind::kEmail});
    table.Sort(contacts, RowSortContext{context, order, columns});

    writer.WriteHTMLResponseHead();
    JavaScriptIncludeList scripts;
    scripts.IncludeProgressScripts();
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PageStart start{writer, &context, page.pageFlag, &page.user, &page.cookies, &page.parameters, scripts};
    start.title = title;
    // Taken before the forms are written, so their hidden inputs no longer hold it; -1 stands for
    // a request without one.
    start.navigationHistoryIndex = request.form.TakeIntOrDefault("navHistoryIndex", -1);
    WritePageBodyStart(start);
    ReportProgress progress = WriteProgressBar(writer, scripts);
    if (!request.error.empty()) writer.WriteErrorBox(writer.Escaped(request.error));
    WriteNewContactForm(page, scripts, request);

    const ReportTableContext cells{writer, request.display, context, "", columns};
    const ResultTableOptions options{page.user, request.display,         resultPage,
                                     "",        LocalizeText("contact"), LocalizeText("contacts")};
    ResultTableWriter<WebReportsEmailAddress, ReportTableContext> list(writer, options, table, columns, cells,
                                                                       contacts);
    list.WriteHead();
    // Opened between the heading and the rows and closed before the table ends, so that the rows'
    // choice boxes belong to this form and are posted with it.
    writer.StartReportsForm("POST", "EmailAddressForm", "", "");
    writer.WriteHiddenRequestParameters(request.form);
    writer.WriteHiddenInput("deleteEmailSubmit", "1");
    WriteFormTokenInput(writer, context);
    progress.SetRange(100, 950);
    list.WriteRows(progress);
    writer.EndForm();
    writer.EndTable();
    writer.WriteLineBreak();
    // Follows the end of the list's form because "Done" is a form of its own, and HTML forms
    // cannot be nested.
    WriteContactButtons(writer, request.form);
    list.WritePaging();
    writer.EndReportPage();
}
