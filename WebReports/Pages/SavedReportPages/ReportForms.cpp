// The save rules and the form pieces the save, rename and import pages share.

#include <string_view>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Data/Db/VNTReporting/StoredReportStore.h"
#include "WebReports/Data/ReportLookup/ReportIdentifiers.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/SavedReportPages/SavedReportPages.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/Router/TemplateParameters.h"

namespace {

// Holds the rules a report must pass before it is stored, and the form fields through which its
// name, description, category, visibility and text are edited. ValidateWebReportForSave is the
// server's own check, so it repeats limits the form fields apply only in the browser or by leaving
// out a choice. The field writers take a WebReport and fill the inputs from it, which lets a
// refused form be shown again with its values. TakeHTMLAuthor and MayModifyWebReport settle who
// wrote a report's HTML and who may change the report.
constexpr std::size_t kLongestReportName = 128;

// substr cuts at the end of the text, so a text shorter than the prefix compares unequal instead
// of throwing.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

// Stops at the first rule broken, puts its message in error and returns false. On success error is
// left as it was, so callers pass it in empty. The user's rights are tested before the report's
// content.
bool ValidateWebReportForSave(const WebReport& report, const WebReportsUser& user, std::string& error) {
    const auto refuse = [&error](std::string message) {
        error = std::move(message);
        return false;
    };
    if (user.IsReadOnly())
        return refuse(LocalizeText("As a Read-Only user, you do not have sufficient privileges to save reports."));
    // The same condition decides whether WriteReportVisibilityInputs offers the choice. It is
    // needed again here because a request can send SaveReportPublic=1 without that form.
    if (report.isPublic && !user.IsAdmin() && !WebReportsConfiguration::Instance().GetAllowUserReport())
        return refuse(LocalizeText("You do not have sufficient privileges to save a public report."));
    // A custom report's HTML runs in its viewers' browsers: only users the
    // server lets create, edit and import custom reports store one.
    if (report.type == WebReport::kCustom && !user.IsAdmin() &&
        !WebReportsConfiguration::Instance().GetAllowUserCustom())
        return refuse(LocalizeText("You do not have sufficient privileges to save custom reports."));
    if (report.name.empty()) return refuse(LocalizeText("The report name cannot be blank."));
    // A name of size 128 passes and one of 129 is refused.
    if (report.name.size() > kLongestReportName)
        return refuse(LocalizeText("The report name cannot be longer than 128 characters."));
    if (report.type == WebReport::kExternal) {
        if (report.data.empty()) return refuse(LocalizeText("The external URL cannot be blank."));
        if (!StartsWith(report.data, "http://") && !StartsWith(report.data, "https://"))
            return refuse(LocalizeText("The external URL must start with http:// or https://"));
    }
    if (report.type == WebReport::kTemplate) {
        const std::string message = CheckTemplateParametersForSave(report.urlParameters);
        if (!message.empty()) return refuse(message);
    }
    // Relies on kTemplate being the lowest and kCustom the highest of the type values. A type
    // added outside that range is refused here until the bounds are changed.
    if (report.type < WebReport::kTemplate || report.type > WebReport::kCustom)
        return refuse(LocalizeText("The report's type is not known."));
    return true;
}

// The div's id is the one the import form's format buttons pass to showObject and hideObject.
// Hidden fields are still sent with the form; for an XML import the parsed report then replaces
// their values.
void WriteReportNameInputs(WebReportsHTML& writer, const WebReport& report, bool shown) {
    writer.StartDiv(shown ? HtmlAttributes("id=\"wr_nameAndDescriptionInput\"")
                          : HtmlAttributes("id=\"wr_nameAndDescriptionInput\" style=\"display:none;\""));
    writer.StartTable("");
    const auto labelCell = [&writer](const char* label) {
        writer.WriteCell(Html::Literal("<b>") + writer.Escaped(LocalizeText(label)) + Html::Literal("</b>"), "");
    };
    // Builds a call of the limitText script, so a page using these inputs has to include that
    // function. The limit works in the browser only: the name field stops at 100, while the save
    // rule is kLongestReportName.
    const auto limited = [](int limit) {
        return Html::Literal("limitText( this, ") + Html::Number(limit) + Html::Literal(" );");
    };
    // The limit runs on leaving the field as well as on each key, since text pasted with the mouse
    // raises no key event.
    const auto limitedInput = [&](const char* name, int size, const std::string& value, int limit) {
        return Html::Literal("<input type=text name=\"") + writer.EscapedAttribute(name) + Html::Literal("\" size=\"") +
               Html::Number(size) + Html::Literal("\" value=\"") + writer.EscapedAttribute(value) +
               Html::Literal("\" onKeyUp=\"") + limited(limit) + Html::Literal("\" onBlur=\"") + limited(limit) +
               Html::Literal("\">");
    };
    writer.StartRow("");
    labelCell("Report Name:");
    writer.WriteCell(limitedInput("SaveReportName", 40, report.name, 100) + writer.GetLineBreakText() +
                         writer.Escaped(LocalizeText("( max size: 100 characters )")),
                     "");
    writer.EndRow();
    writer.WriteSpacerRow();
    writer.StartRow("");
    labelCell("Description:");
    writer.StartCell("");
    writer.WriteTextArea("ReportDescription", 7, 30, report.description,
                         "id=\"ReportDescription\" onKeyUp=\"limitText( this, 1000 );\"", true);
    writer.WriteLineBreak();
    writer.WriteEscapedText(LocalizeText("( max size: 1000 characters )"));
    writer.EndCell();
    writer.EndRow();
    writer.WriteSpacerRow();
    writer.StartRow("");
    labelCell("Category:");
    writer.WriteCell(limitedInput("ReportCategory", 40, report.category, 100), "");
    writer.EndRow();
    writer.WriteSpacerRow();
    // IsExternal is the same marker the "Add External Link" button posts. The URL travels as
    // ReportData, the name WriteReportDataRow also uses, so a form should write only one of the
    // two.
    if (report.type == WebReport::kExternal) {
        writer.WriteHiddenInput("IsExternal", "1");
        writer.StartRow("");
        labelCell("External URL:");
        writer.WriteCell(limitedInput("ReportData", 80, report.data, 2000) + writer.GetLineBreakText() +
                             writer.Escaped(LocalizeText("( max size: 2000 characters )")),
                         "");
        writer.EndRow();
        writer.WriteSpacerRow();
    }
    writer.EndTable();
    writer.EndDiv();
}

void WriteReportVisibilityInputs(WebReportsHTML& writer, const WebReportsUser& user, const WebReport& report) {
    writer.StartTable("");
    writer.StartRow("");
    if (user.IsAdmin() || WebReportsConfiguration::Instance().GetAllowUserReport()) {
        writer.WriteCell(Html::Literal("<b>") + writer.Escaped(LocalizeText("Visibility:")) +
                             Html::Literal("&nbsp;&nbsp;&nbsp;</b>"),
                         "");
        writer.StartCell("");
        writer.WriteRadioButton("SaveReportPublic", "1", writer.Escaped(LocalizeText("Public")), "Public",
                                report.isPublic, false);
        writer.WriteRadioButton("SaveReportPublic", "0", writer.Escaped(LocalizeText("Private")), "Private",
                                !report.isPublic, false);
        writer.EndCell();
    } else {
        // The hidden 0 keeps SaveReportPublic in the request, as the radio buttons would.
        writer.StartCell("colspan=\"2\"");
        writer.WriteEscapedText(LocalizeText("This report will be private."));
        writer.WriteHiddenInput("SaveReportPublic", "0");
        writer.EndCell();
    }
    writer.EndRow();
    writer.EndTable();
}

void WriteReportDataRow(WebReportsHTML& writer, const WebReport& report) {
    writer.StartRow("");
    writer.WriteCell(Html::Literal("<b>") + writer.Escaped(LocalizeText("Report:")) + Html::Literal("</b>"), "");
    writer.StartCell("");
    writer.WriteTextArea("ReportData", 25, 70, report.data, "wrap=\"off\"", true);
    writer.EndCell();
    writer.EndRow();
    writer.WriteSpacerRow();
}

namespace {

// The HTML as a text area's text compares: line breaks as LF, no blanks at
// either end.
std::string ComparableHTML(std::string_view html) {
    std::string text;
    text.reserve(html.size());
    for (std::size_t i = 0; i < html.size(); ++i) {
        if (html[i] == '\r') {
            text += '\n';
            // Skips the LF of a CRLF pair so that it counts as one break: "a\r\nb\rc" becomes
            // "a\nb\nc".
            if (i + 1 < html.size() && html[i + 1] == '\n') ++i;
        } else {
            text += html[i];
        }
    }
    const char* blanks = " \t\n\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    // Text of blanks alone has no first position, and substr would throw on npos.
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

// Browsers send a text area's line breaks as CRLF, so a plain comparison would make anyone who
// saves a report unchanged the author of its HTML. When the HTML is the same, htmlAuthor is not
// touched, so the caller must already have put the stored author in report. No previous HTML
// counts as a change.
void TakeHTMLAuthor(WebReport& report, const std::optional<std::string>& previousHTML, const WebReportsUser& user) {
    if (!previousHTML || ComparableHTML(*previousHTML) != ComparableHTML(report.data))
        report.htmlAuthor = user.GetName();
}

// Being public does not open a report to changes by others. The read-only rule is not tested here
// but in ValidateWebReportForSave.
bool MayModifyWebReport(const WebReportsUser& user, const WebReport& report) {
    return user.IsAdmin() || SameUserName(report.username, user.GetName());
}
