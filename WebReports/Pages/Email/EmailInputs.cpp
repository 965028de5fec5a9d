/*
 * Writes the input block of the mail pages: recipients with an address-book picker, format,
 * sender, subject and text. WriteEmailInputs begins with WriteEmailRecipientInputs, which adds
 * WriteContactSelect's picker only for a user who has contacts. The ">>" button calls the script
 * from MakeAddEmailsScript, so a page that shows these inputs has to include that script itself.
 * Script and inputs are tied together by the element ids EmailSelectID and EmailTextID alone.
 */
#include "WebReports/Pages/Email/EmailInputsInternal.h"

#include <vector>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Pages/Email/EmailAddresses.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ObjectList.h"
#include "WebReports/Web/ReportCore/RowWriters.h"

namespace {

// Copies the contacts into an object list because that is the type WriteContactSelect sorts.
WebReportsObjectList<WebReportsEmailAddress> LoadContacts(WebReportsDataContext& context, std::string_view userName) {
    std::vector<WebReportsEmailAddress> contacts;
    context.GetReportingDatabase().GetUserEmails(userName, contacts);
    WebReportsObjectList<WebReportsEmailAddress> list;
    for (const WebReportsEmailAddress& contact : contacts) list.Add(contact);
    return list;
}

}  // namespace

std::string MakeAddEmailsScript() {
    return "function AddEmails() {\n"
           "  var select = document.getElementById('EmailSelectID');\n"
           "  var text = document.getElementById('EmailTextID');\n"
           "  if (!select || !text) return;\n"
           "  for (var i = 0; i < select.options.length; i++) {\n"
           "    if (!select.options[i].selected) continue;\n"
           "    if (text.value != '') text.value += ', ';\n"
           "    text.value += select.options[i].value;\n"
           "  }\n"
           "}\n";
}

void WriteContactSelect(WebReportsHTML& writer, WebReportsDataContext& context, std::string_view userName) {
    WebReportsObjectList<WebReportsEmailAddress> contacts = LoadContacts(context, userName);
    // Starting from empty parameters keeps the page's own sort order out of the picker; the order
    // is set by hand instead.
    URLParameters none;
    ColumnSortOrder order(none, "");
    // Column 0 is the contact name in CompareEmailAddressColumn, the same column that is added to
    // the list below.
    order.SetPrimaryColumn(ColumnSortKey{0, kSortAscending});
    ReportColumnList columns;
    columns.Add(ColumnKind::kName, "", true);
    contacts.Sort(RowSortContext{context, order, columns});
    writer.StartSelect("EmailSelect", 7, true, "EmailSelectID", "");
    for (std::size_t i = 0; i < contacts.Size(); ++i) {
        const WebReportsEmailAddress& contact = contacts.At(i);
        // The name is for the reader; the option's value is the bare address, which is what the
        // script copies.
        writer.WriteOption(contact.name + " <" + contact.address + ">", contact.address, false);
    }
    writer.EndSelect();
}

void WriteEmailRecipientInputs(WebReportsHTML& writer, WebReportsDataContext& context, std::string_view userName,
                               std::string_view recipients) {
    writer.StartTable("");
    writer.StartRow("");
    std::vector<WebReportsEmailAddress> contacts;
    context.GetReportingDatabase().GetUserEmails(userName, contacts);
    // Loaded here just to decide whether the picker and its button appear; WriteContactSelect
    // loads and sorts its own list.
    if (!contacts.empty()) {
        writer.StartCell("valign=\"top\"");
        writer.WriteEscapedText(" ");
        writer.WriteLineBreak();
        WriteContactSelect(writer, context, userName);
        writer.EndCell();
        writer.WriteCell(Html::Literal("<input type=\"button\" value=\"&gt;&gt;\" onclick=\"AddEmails();\">"),
                         "valign=\"center\"");
    }
    writer.StartCell("valign=\"top\"");
    writer.WriteText(LocalizeHtml("To:"));
    writer.WriteLineBreak();
    // The id must stay the one the script looks up, and the name the one the mail pages read.
    writer.WriteTextArea("EmailText", 6, 40, recipients, "id=\"EmailTextID\"", true);
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
}

void WriteEmailInputs(WebReportsHTML& writer, WebReportsDataContext& context, std::string_view userName,
                      const EmailInputValues& values, bool senderOnly, bool offerFormat) {
    WriteEmailRecipientInputs(writer, context, userName, values.to);
    writer.StartTable("");
    // Without this row no EmailPDF is posted, and EmailReportPage then takes its default, HTML.
    if (offerFormat && WebReportsConfiguration::Instance().GetPDFEnable()) {
        writer.StartRow("");
        writer.WriteCell(LocalizeHtml("Format:"), "");
        writer.StartCell("");
        writer.WriteRadioButton("EmailPDF", "0", LocalizeHtml("HTML"), "0", true, false);
        writer.WriteRaw(Html::Literal("&nbsp;&nbsp;"));
        writer.WriteRadioButton("EmailPDF", "1", LocalizeHtml("PDF"), "1", false, true);
        writer.EndCell();
        writer.EndRow();
    }
    writer.StartRow("");
    writer.WriteCell(LocalizeHtml("From") + Html::Literal(":"), "");
    writer.StartCell("");
    writer.WriteTextInput("EmailFrom", 66, values.from, "EmailFromID");
    writer.EndCell();
    writer.EndRow();
    // The test mail brings its own subject and text, so its page asks for the sender alone.
    if (!senderOnly) {
        writer.StartRow("");
        writer.WriteCell(LocalizeHtml("Subject:"), "");
        writer.StartCell("");
        writer.WriteTextInput("EmailSubject", 66, values.subject, "EmailSubjectID");
        writer.EndCell();
        writer.EndRow();
        writer.StartRow("");
        writer.WriteCell(LocalizeHtml("Text: "), "");
        writer.StartCell("");
        writer.WriteTextArea("EmailDoc", 4, 50, values.message, "id=\"EmailDocID\"", true);
        writer.EndCell();
        writer.EndRow();
    }
    writer.EndTable();
}
