// "EditStoredReport": a saved report's name, description, category and
// visibility changed by its creator or an administrator, and the URL or HTML
// of an external or custom report.
//
// Only a stored report the database holds is changed: an identifier that
// names none, or names a site's report, leads to an error page and nothing
// is stored. A change of a custom report's HTML makes the HTML the editor's.

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/StoredReportStore.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/ReportLookup/ReportIdentifiers.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/SavedReportPages/SavedReportPages.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Frame/ErrorPages.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/ButtonForms.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"
#include "WebReports/Web/Router/PageTable.h"

namespace {

// Cuts blanks at both ends and keeps those inside: for "  a b " the first other character is at 2
// and the last at 4, so 4 - 2 + 1 = 3 characters remain, "a b". Text of blanks alone returns
// early, because substr would throw for a start of npos.
std::string TrimmedText(const std::string& text) {
    const char* blanks = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Writes a whole error page, so a caller has to return right after it. The message is the English
// text, which is localized here.
void WriteEditError(PageContext& page, const char* message) {
    WriteErrorPage(page.writer, &page.dataContext, &page.user, &page.cookies, &page.parameters,
                   LocalizeText("Edit Report"), LocalizeText(message));
}

}  // namespace

// Serves both the first display and the submit of the form. The request's values are laid over the
// stored report in memory, then permission and existence are checked; a valid submit is stored and
// redirected, and everything else ends in the form, filled from the changed copy.
void EditStoredReportPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    URLParameters& parameters = page.parameters;
    WebReport report;
    // The user stands as creator until a lookup fills the report, so the permission check below
    // has a name to work on even when no report is found.
    report.username = page.user.GetName();
    // The ReportID must stay in the parameters: the form's hidden inputs are built from them, and
    // the submit has to name the same report.
    const std::string identifier = parameters.GetValueOrEmpty("ReportID");
    bool found = false;
    if (!identifier.empty()) {
        const WebReportID id = ResolveReportIdentifier(page.dataContext, page.user, identifier);
        found = !IsSessionReport(id) && FindWebReport(page.dataContext, id, report);
    }
    // Must be copied before ReportData is laid over the report below, as TakeHTMLAuthor needs the
    // HTML from before the edit.
    const std::string storedHTML = report.data;
    const std::string name = parameters.TakeValueOrEmpty("SaveReportName");
    // A request without this parameter, such as the first display, keeps the stored visibility.
    const bool isPublic = parameters.TakeBoolOrDefault("SaveReportPublic", report.isPublic);
    const std::string description = TrimmedText(parameters.TakeValueOrEmpty("ReportDescription"));
    const std::string category = parameters.TakeValueOrEmpty("ReportCategory");
    const std::string data = parameters.TakeValueOrEmpty("ReportData");
    // Empty values mean "not given" and leave the stored ones. This lets the first display show
    // the report as it is, and it also means that a name, description or category cannot be
    // blanked here; a description of blanks alone counts as empty after the trimming.
    if (!name.empty()) report.name = name;
    report.isPublic = isPublic;
    if (!description.empty()) report.description = description;
    if (!category.empty()) report.category = category;
    // For reports of other types a ReportData parameter is ignored.
    if ((report.type == WebReport::kExternal || report.type == WebReport::kCustom) && !data.empty()) report.data = data;
    // An edit of the HTML makes it the editor's; a rename leaves it its author's.
    TakeHTMLAuthor(report, storedHTML, page.user);

    // Checked on every request, not just on a submit, so that the form with the report's content
    // is not shown to a user who may not modify it.
    if (!MayModifyWebReport(page.user, report)) {
        WriteEditError(page, "Non-administrative users can only rename reports which belong to them.");
        return;
    }
    if (!found) {
        WriteEditError(page, "Could not find the report to edit.");
        return;
    }
    // Stays empty unless the validation below fails, and is then shown in red above the form.
    std::string message;
    // The form written below sends this flag as 1. Without it the request only displays the form,
    // which stores nothing and so needs no token check.
    if (parameters.TakeBoolOrDefault("EditReportSubmit", false)) {
        if (!CheckFormToken(page, LocalizeText("Edit Report"))) return;
        // A rejected submit falls through to the form, which shows the values just entered, not
        // the stored ones, so the user can correct them.
        if (ValidateWebReportForSave(report, page.user, message)) {
            page.dataContext.GetReportingDatabase().GetStoredReportStore().UpdateReport(report, page.user);
            writer.WriteRedirect("/webreports?page=StoredReport");
            return;
        }
    }

    const bool custom = report.type == WebReport::kCustom;
    JavaScriptIncludeList scripts;
    scripts.AddFunction(JavaScriptIncludeList::kLimitText);
    writer.WriteHTMLResponseHead();
    PageStart start{writer, &page.dataContext, page.pageFlag, &page.user, &page.cookies, &page.parameters, scripts};
    start.title = LocalizeText(custom ? "Edit Report" : "Rename Report");
    start.navigationHistoryIndex = parameters.TakeIntOrDefault("navHistoryIndex", -1);
    WritePageBodyStart(start);
    if (!message.empty()) writer.WriteRedTextLine(message);
    writer.StartReportsForm("POST", "", "", "");
    // Passwords are removed from a copy, so they are not written into the page's source while the
    // request's parameters remain as they are.
    URLParameters hidden = parameters;
    hidden.RemovePasswordParameters();
    writer.WriteHiddenRequestParameters(hidden);
    writer.WriteHiddenInput("EditReportSubmit", "1");
    WriteFormTokenInput(writer, page.dataContext);
    writer.StartTable("");
    writer.StartRow("");
    writer.WriteCell(Html::Literal("<b>") + writer.Escaped(LocalizeText("Report creator:")) + Html::Literal("</b>"),
                     "");
    writer.WriteCell(writer.Escaped(report.username), "");
    writer.EndRow();
    writer.WriteSpacerRow();
    writer.EndTable();
    WriteReportNameInputs(writer, report, true);
    WriteReportVisibilityInputs(writer, page.user, report);
    if (custom) {
        writer.StartTable("");
        writer.StartRow("");
        writer.WriteCell(Html::Literal("<b>") + writer.Escaped(LocalizeText("Report:")) + Html::Literal("</b>"), "");
        writer.StartCell("");
        // After a rejected submit this holds the HTML as edited, since report.data was already
        // replaced above.
        writer.WriteTextArea("ReportData", 25, 70, report.data, "", true);
        writer.EndCell();
        writer.EndRow();
        writer.EndTable();
    }
    writer.WriteLineBreak();
    writer.WriteLineBreak();
    writer.StartTable("");
    writer.StartRow("");
    writer.StartCell("valign=\"top\"");
    writer.WriteSubmitButton(LocalizeText("Submit"));
    // The form is closed before the Cancel cell because Cancel is a form of its own, and HTML
    // forms cannot be nested. Cancel therefore sends none of the edited fields.
    writer.EndForm();
    writer.EndCell();
    writer.StartCell("valign=\"top\"");
    WriteButtonForm(writer, "POST", {{"page", "StoredReport"}}, LocalizeText("Cancel"));
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
    writer.EndReportPage();
}

// Turns a request that may name its report by CustomReportID into one for EditStoredReport and
// runs that handler directly, without a redirect.
void EditCustomReportPage(PageContext& page) {
    // A copy, so the renaming below does not touch the request's own parameters.
    URLParameters parameters = page.parameters;
    // CustomReportID wins whenever it is present, even if empty; ReportID counts only without it.
    // Both must be read before the loop below removes them.
    const std::string identifier = parameters.HasParameter("CustomReportID") ? parameters.GetValue("CustomReportID")
                                                                             : parameters.GetValueOrEmpty("ReportID");
    // The old values go first, so that the added "page" and "ReportID" are the only ones of their
    // names.
    for (const char* name : {"page", "EditReport", "CustomReportID", "ReportID"}) parameters.Remove(name);
    parameters.AddValue("page", "EditStoredReport");
    parameters.AddValue("ReportID", identifier);
    // The editor is called as a function, so the rule for read-only users is asked here under the
    // name of the page that really runs.
    if (page.user.IsReadOnly() && !IsPageAllowedForReadOnlyUser("EditStoredReport")) {
        WriteErrorPage(
            page.writer, &page.dataContext, &page.user, &page.cookies, &parameters, LocalizeText("Edit Report"),
            LocalizeText("As a Read-Only user, you do not have sufficient permissions to access this page."));
        return;
    }
    // The editor works on the rewritten parameters, so its form posts back to EditStoredReport and
    // later submits do not come through here.
    PageContext editor{page.writer, parameters, page.dataContext, page.pageFlag, page.user, page.cookies, ""};
    EditStoredReportPage(editor);
}
