// "ImportReport": an uploaded report XML document, or an HTML file that
// becomes a custom report, stored as a new saved report.
//
// The upload is bounded (kLargestReportImport), a document with a document
// type (where entities would be declared) is refused, the reader never
// expands an entity, and a template report's page and parameters are checked
// (ValidateWebReportForSave) before anything is stored. An imported report's
// HTML is nobody's own: it is shown in its sandbox to everyone, its importer
// too, until someone changes it.

#include <algorithm>
#include <cctype>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Configuration/WebReportsConfiguration.h"
#include "WebReports/Context/WebReportsDataContext.h"
#include "WebReports/Db/VNTReporting/StoredReportStore.h"
#include "WebReports/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Frame/ErrorPages.h"
#include "WebReports/Frame/PageFrame.h"
#include "WebReports/Html/JavaScriptIncludeList.h"
#include "WebReports/Html/WebReportsHTML.h"
#include "WebReports/Login/FormTokens.h"
#include "WebReports/ReportCore/PageContext.h"
#include "WebReports/Request/URLParameters.h"
#include "WebReports/SavedReportPages/SavedReportPages.h"
#include "WebReports/SavedReports/WebReport.h"
#include "WebReports/Users/WebReportsUser.h"

namespace {

constexpr const char* kCustomReportsAddress = "https://support.vantrel.example/webreports/custom-reports";

// Searches the whole text, not just the prolog, so a document that merely quotes "<!DOCTYPE" in a
// comment or a CDATA section is refused too. The cast to unsigned char is needed because
// std::tolower is undefined for negative values, which bytes above 127 can be where char is
// signed.
bool HoldsDocumentType(const std::string& document) {
    std::string lower(document.size(), ' ');
    std::transform(document.begin(), document.end(), lower.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return lower.find("<!doctype") != std::string::npos || lower.find("<!entity") != std::string::npos;
}

}  // namespace

// Serves both steps of an import: without "addreport" it shows the form, with it the upload is
// checked and stored. The first failing path leaves a text in error, which blocks storing and is
// shown above the form; success ends in a redirect instead.
void ImportReportPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    const std::string title = LocalizeText("Import Report");
    // Stands before any parameter is read, so a user without the right does not get to see the
    // form either.
    if (!page.user.IsAdmin() && !WebReportsConfiguration::Instance().GetAllowUserCustom()) {
        WriteErrorPage(writer, &page.dataContext, &page.user, &page.cookies, &page.parameters, title,
                       LocalizeText("You do not have sufficient privileges to import custom reports."));
        return;
    }
    // Works on a copy because the frame below still needs the request's own parameters, and
    // because what is left in the copy becomes the query of the redirect.
    URLParameters copy = page.parameters;
    const bool adding = copy.TakeBoolOrDefault("addreport", false);
    std::string contentType;
    const bool hasUpload = copy.HasParameter("xmlReport");
    // The content type belongs to the parameter, not to its text, so it is fetched before the
    // value is taken.
    if (hasUpload) contentType = copy.GetParameter("xmlReport").GetContentType();
    const std::string content = copy.TakeValueOrEmpty("xmlReport");
    const std::string name = copy.TakeValueOrEmpty("SaveReportName");
    const std::string fileName = copy.TakeValueOrEmpty("wr__filename");
    const std::string format = copy.TakeValueOrEmpty("ReportFormat");
    const std::string description = copy.TakeValueOrEmpty("ReportDescription");
    const std::string category = copy.TakeValueOrEmpty("ReportCategory");
    const bool isPublic = copy.TakeBoolOrDefault("SaveReportPublic", false);
    // Only a submission needs the token; merely opening the form changes nothing.
    if (adding && !CheckFormToken(page, title)) return;
    std::string error;

    // Applies to every format but "xml". "image/png" is refused, while "text/html" and
    // "application/xhtml+xml" pass by their substrings; a missing type and
    // "application/octet-stream" pass because they say nothing about the content.
    if (format != "xml" && hasUpload && !contentType.empty() && contentType != "application/octet-stream" &&
        contentType.find("text") == std::string::npos && contentType.find("html") == std::string::npos &&
        contentType.find("xml") == std::string::npos)
        error = LocalizeTextWithArgument("File contains binary data ({x}). Please upload an HTML or XML file.",
                                         contentType);
    WebReport report;
    // These typed values last only for an HTML import or a failed one: a successful XML parse
    // below replaces the whole report.
    if (!name.empty()) report.name = name;
    if (!description.empty()) report.description = description;
    if (!category.empty()) report.category = category;
    if (adding && content.empty()) error = LocalizeText("File does not exist or has an incorrect type.");
    // A file of exactly kLargestReportImport bytes is still accepted. This message replaces an
    // earlier one, and the content is neither kept in the report nor parsed.
    if (content.size() > kLargestReportImport) {
        error = LocalizeText("The file is too large to import.");
    } else if (!content.empty()) {
        if (format != "xml") {
            // The file is taken as it stands as the report's HTML; name, description and category
            // can only come from the form.
            report.type = WebReport::kCustom;
            report.data = content;
        } else if (HoldsDocumentType(content)) {
            error = LocalizeText("Invalid Web Reports XML file.");
        } else {
            try {
                // The assignment happens only if parsing returns, so after an exception the report
                // still holds the typed values for the form.
                report = ParseWebReportXML(content);
            } catch (const std::exception&) {
                // InvalidWebReportXMLFile, or bytes that are not XML at all.
                error = LocalizeText("Invalid Web Reports XML file.");
            }
        }
    }
    // Must follow the parsing, which would overwrite it: the visibility comes from the form, not
    // from the document.
    report.isPublic = isPublic;
    // What is imported was written elsewhere (another user's export, a file
    // of anyone's): its HTML is nobody's own, the importer's neither.
    report.htmlAuthor.clear();
    // The order matters: validation runs only for a submission without an earlier error, and it
    // gets error to report through.
    if (adding && error.empty() && ValidateWebReportForSave(report, page.user, error)) {
        // The name comes from the "wr__filename" parameter, which multipart parsing adds for a
        // part with a file name; content posted as a plain field is therefore not stored.
        if (fileName.empty()) {
            error = LocalizeText("Choose a valid file.");
        } else {
            // Clears any identity so that the report is added as a new one.
            report.id = WebReportID();
            page.dataContext.GetReportingDatabase().GetStoredReportStore().AddReport(report, page.user,
                                                                                     page.dataContext);
            // AddValue appends to the values of a name, so without the removal "page" would keep
            // its old value beside "StoredReport".
            copy.Remove("page");
            copy.Remove("ReportType");
            copy.AddValue("page", "StoredReport");
            writer.WriteRedirect("/webreports?" + BuildURLQuery(copy, page.dataContext));
            return;
        }
    }

    // Reached on the first visit and after any error; the form is then filled again from the
    // request.
    writer.WriteHTMLResponseHead();
    JavaScriptIncludeList scripts;
    scripts.AddFunction(JavaScriptIncludeList::kLimitText);
    scripts.AddFunction(JavaScriptIncludeList::kHideObject);
    scripts.AddFunction(JavaScriptIncludeList::kShowObject);
    PageStart start{writer, &page.dataContext, page.pageFlag, &page.user, &page.cookies, &page.parameters, scripts};
    start.title = title;
    start.navigationHistoryIndex = copy.TakeIntOrDefault("navHistoryIndex", -1);
    WritePageBodyStart(start);
    // The text can contain the content type sent with the upload, so it must be escaped.
    if (!error.empty()) writer.WriteErrorBox(writer.Escaped(error));
    writer.WriteTextLine(
        writer.MakeLink(kCustomReportsAddress, LocalizeText("Click here")) +
        writer.Escaped(LocalizeText(" to check for new custom reports on the Vantrel Support web site.")));
    // The multipart encoding is what makes a browser send the file's bytes and content type; the
    // default form encoding would send just its name.
    writer.StartReportsForm("POST", "", "", "ENCTYPE=\"multipart/form-data\"");
    writer.WriteHiddenInput("page", "ImportReport");
    // Marks the next request as a submission; without it the page would only show the form again.
    writer.WriteHiddenInput("addreport", "1");
    WriteFormTokenInput(writer, page.dataContext);
    writer.StartTable("");
    writer.StartRow("");
    writer.WriteCell(Html::Literal("<b>") + writer.Escaped(LocalizeText("Filename")) + Html::Literal("</b>: "), "");
    writer.StartCell("");
    writer.WriteFileInput("xmlReport", 40, fileName);
    writer.EndCell();
    writer.EndRow();
    // With no format given, as on a first visit, XML is preselected.
    const bool xml = format == "xml" || format.empty();
    writer.StartRow("");
    writer.WriteCell(Html::Literal("<b>") + writer.Escaped(LocalizeText("Format:")) + Html::Literal("</b>"), "");
    writer.StartCell("");
    // An XML document brings its own name and description, so choosing it hides those inputs and
    // choosing HTML shows them.
    writer.WriteRadioButton("ReportFormat", "xml", writer.Escaped(LocalizeText("XML (*.vntwrpt)")), "xmlID",
                            "hideObject('wr_nameAndDescriptionInput');", xml, false);
    writer.WriteRadioButton("ReportFormat", "html", writer.Escaped(LocalizeText("HTML (*.kvr / *.vntrpt)")), "htmlID",
                            "showObject('wr_nameAndDescriptionInput');", !xml, false);
    writer.EndCell();
    writer.EndRow();
    writer.WriteSpacerRow();
    writer.StartRow("");
    writer.StartCell("colspan=\"2\"");
    // Stays visible for both formats, since the visibility is taken from the form either way.
    WriteReportVisibilityInputs(writer, page.user, report);
    writer.EndCell();
    writer.EndRow();
    writer.WriteSpacerRow();
    writer.EndTable();
    // The flag follows the preselected format, so that the inputs start out in the state the radio
    // buttons' scripts would give them.
    WriteReportNameInputs(writer, report, !xml);
    writer.WriteLineBreak();
    writer.WriteSubmitButton(LocalizeText("Import"));
    writer.EndForm();
    writer.EndReportPage();
}
