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
#include <string>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/StoredReportStore.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/SavedReports/WebReport.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/SavedReportPages/SavedReportPages.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Frame/ErrorPages.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

constexpr const char* kCustomReportsAddress = "https://support.vantrel.example/webreports/custom-reports";

bool HoldsDocumentType(const std::string& document) {
    std::string lower(document.size(), ' ');
    std::transform(document.begin(), document.end(), lower.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return lower.find("<!doctype") != std::string::npos || lower.find("<!entity") != std::string::npos;
}

// What the import form sent.
struct ImportRequest {
    bool adding = false;  // the form was sent ("addreport")
    bool hasUpload = false;
    std::string contentType;
    std::string content;
    std::string name;
    std::string fileName;
    std::string format;  // "xml", else an HTML file that becomes a custom report
    std::string description;
    std::string category;
    bool isPublic = false;
};

ImportRequest TakeImportRequest(URLParameters& copy) {
    ImportRequest request;
    request.adding = copy.TakeBoolOrDefault("addreport", false);
    request.hasUpload = copy.HasParameter("xmlReport");
    if (request.hasUpload) request.contentType = copy.GetParameter("xmlReport").GetContentType();
    request.content = copy.TakeValueOrEmpty("xmlReport");
    request.name = copy.TakeValueOrEmpty("SaveReportName");
    request.fileName = copy.TakeValueOrEmpty("wr__filename");
    request.format = copy.TakeValueOrEmpty("ReportFormat");
    request.description = copy.TakeValueOrEmpty("ReportDescription");
    request.category = copy.TakeValueOrEmpty("ReportCategory");
    request.isPublic = copy.TakeBoolOrDefault("SaveReportPublic", false);
    return request;
}

// The report the upload makes, with the form's name, description and
// category; the first fault of the upload in error.
WebReport ReadImportedReport(const ImportRequest& request, std::string& error) {
    const std::string& type = request.contentType;
    if (request.format != "xml" && request.hasUpload && !type.empty() && type != "application/octet-stream" &&
        type.find("text") == std::string::npos && type.find("html") == std::string::npos &&
        type.find("xml") == std::string::npos)
        error = LocalizeTextWithArgument("File contains binary data ({x}). Please upload an HTML or XML file.", type);
    WebReport report;
    if (!request.name.empty()) report.name = request.name;
    if (!request.description.empty()) report.description = request.description;
    if (!request.category.empty()) report.category = request.category;
    if (request.adding && request.content.empty())
        error = LocalizeText("File does not exist or has an incorrect type.");
    if (request.content.size() > kLargestReportImport) {
        error = LocalizeText("The file is too large to import.");
    } else if (!request.content.empty()) {
        if (request.format != "xml") {
            report.type = WebReport::kCustom;
            report.data = request.content;
        } else if (HoldsDocumentType(request.content)) {
            error = LocalizeText("Invalid Web Reports XML file.");
        } else {
            try {
                report = ParseWebReportXML(request.content);
            } catch (const std::exception&) {
                // InvalidWebReportXMLFile, or bytes that are not XML at all.
                error = LocalizeText("Invalid Web Reports XML file.");
            }
        }
    }
    report.isPublic = request.isPublic;
    // What is imported was written elsewhere (another user's export, a file
    // of anyone's): its HTML is nobody's own, the importer's neither.
    report.htmlAuthor.clear();
    return report;
}

// The import form: the file, its format, who may see the report, and the
// name and description an HTML file's report takes.
void WriteImportForm(PageContext& page, const ImportRequest& request, const WebReport& report) {
    WebReportsHTML& writer = page.writer;
    writer.StartReportsForm("POST", "", "", "ENCTYPE=\"multipart/form-data\"");
    writer.WriteHiddenInput("page", "ImportReport");
    writer.WriteHiddenInput("addreport", "1");
    WriteFormTokenInput(writer, page.dataContext);
    writer.StartTable("");
    writer.StartRow("");
    writer.WriteCell(Html::Literal("<b>") + writer.Escaped(LocalizeText("Filename")) + Html::Literal("</b>: "), "");
    writer.StartCell("");
    writer.WriteFileInput("xmlReport", 40, request.fileName);
    writer.EndCell();
    writer.EndRow();
    const bool xml = request.format == "xml" || request.format.empty();
    writer.StartRow("");
    writer.WriteCell(Html::Literal("<b>") + writer.Escaped(LocalizeText("Format:")) + Html::Literal("</b>"), "");
    writer.StartCell("");
    writer.WriteRadioButton("ReportFormat", "xml", writer.Escaped(LocalizeText("XML (*.vntwrpt)")), "xmlID",
                            "hideObject('wr_nameAndDescriptionInput');", xml, false);
    writer.WriteRadioButton("ReportFormat", "html", writer.Escaped(LocalizeText("HTML (*.kvr / *.vntrpt)")), "htmlID",
                            "showObject('wr_nameAndDescriptionInput');", !xml, false);
    writer.EndCell();
    writer.EndRow();
    writer.WriteSpacerRow();
    writer.StartRow("");
    writer.StartCell("colspan=\"2\"");
    WriteReportVisibilityInputs(writer, page.user, report);
    writer.EndCell();
    writer.EndRow();
    writer.WriteSpacerRow();
    writer.EndTable();
    WriteReportNameInputs(writer, report, !xml);
    writer.WriteLineBreak();
    writer.WriteSubmitButton(LocalizeText("Import"));
    writer.EndForm();
}

}  // namespace

void ImportReportPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    const std::string title = LocalizeText("Import Report");
    if (!page.user.IsAdmin() && !WebReportsConfiguration::Instance().GetAllowUserCustom()) {
        WriteErrorPage(writer, &page.dataContext, &page.user, &page.cookies, &page.parameters, title,
                       LocalizeText("You do not have sufficient privileges to import custom reports."));
        return;
    }
    URLParameters copy = page.parameters;
    const ImportRequest request = TakeImportRequest(copy);
    if (request.adding && !CheckFormToken(page, title)) return;
    std::string error;
    WebReport report = ReadImportedReport(request, error);
    if (request.adding && error.empty() && ValidateWebReportForSave(report, page.user, error)) {
        if (request.fileName.empty()) {
            error = LocalizeText("Choose a valid file.");
        } else {
            report.id = WebReportID();
            page.dataContext.GetReportingDatabase().GetStoredReportStore().AddReport(report, page.user,
                                                                                     page.dataContext);
            copy.Remove("page");
            copy.Remove("ReportType");
            copy.AddValue("page", "StoredReport");
            writer.WriteRedirect("/webreports?" + BuildURLQuery(copy, page.dataContext));
            return;
        }
    }

    writer.WriteHTMLResponseHead();
    JavaScriptIncludeList scripts;
    scripts.AddFunction(JavaScriptIncludeList::kLimitText);
    scripts.AddFunction(JavaScriptIncludeList::kHideObject);
    scripts.AddFunction(JavaScriptIncludeList::kShowObject);
    PageStart start{writer, &page.dataContext, page.pageFlag, &page.user, &page.cookies, &page.parameters, scripts};
    start.title = title;
    start.navigationHistoryIndex = copy.TakeIntOrDefault("navHistoryIndex", -1);
    WritePageBodyStart(start);
    if (!error.empty()) writer.WriteErrorBox(writer.Escaped(error));
    writer.WriteTextLine(
        writer.MakeLink(kCustomReportsAddress, LocalizeText("Click here")) +
        writer.Escaped(LocalizeText(" to check for new custom reports on the Vantrel Support web site.")));
    WriteImportForm(page, request, report);
    writer.EndReportPage();
}
