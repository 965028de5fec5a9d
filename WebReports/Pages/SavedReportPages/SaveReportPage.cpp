// "SaveReport" (and a new custom report, "CreateNewReport2"): the report
// class ReportStoreReport turns the page the user looks at, an external link
// or a custom HTML report into a saved report. A stored copy of a custom
// report is the user's, its HTML its author's until the user changes it.

#include <optional>
#include <string>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/StoredReportStore.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/FilterParameters/FilterParameters.h"
#include "WebReports/Data/ReportLookup/ReportIdentifiers.h"
#include "WebReports/Data/SavedReports/WebReport.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/PatchelReports/PatchelReports.h"
#include "WebReports/Pages/SavedReportPages/SavedReportPages.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ReportBase.h"
#include "WebReports/Web/Router/PageTable.h"

namespace {

std::string TrimmedDescription(const std::string& text) {
    const char* blanks = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

class ReportStoreReport : public ReportBase {
public:
    using ReportBase::ReportBase;
    void PrintReport() override;
};

// The page and parameters a template report opens with: the request's,
// its filter written out, with the page it was stored from ("oldPage") and
// without its passwords, login and the store page's own parameters.
std::string StoredTemplateQuery(WebReportsDataContext& context, URLParameters query) {
    if (query.HasParameter("CompressedFilter")) {
        WriteFilterParameters(context.GetReportFilter(), context, query, query);
        query.Remove("CompressedFilter");
    }
    query.Remove("ReportID");
    query.Remove("page");
    query.Remove("ReportName");
    const std::string reportType = query.TakeValueOrEmpty("ReportType");
    const std::string oldPage = query.TakeValueOrEmpty("oldPage");
    query.RemovePasswordParameters();
    query.RemoveLoginParameters();
    query.AddValue("page", oldPage);
    query.AddValue("ReportType", reportType);
    return query.ToQueryString();
}

// The report the request names to copy, when the user may see it.
bool FindCopiedReport(WebReportsDataContext& context, const WebReportsUser& user, const std::string& reportID,
                      WebReport& report) {
    WebReport found;
    if (!FindWebReport(context, ResolveReportIdentifier(context, user, reportID), found) ||
        !IsReportOpenToUser(found, user))
        return false;
    report = found;
    return true;
}

}  // namespace

void ReportStoreReport::PrintReport() {
    const std::string page = requestParameters.GetValueOrEmpty("page");
    // Patchel Progress first asks how the saved report chooses its Patchels
    // when it opens, and posts back here with PreviouslyStored.
    if (requestParameters.GetValueOrEmpty("oldPage") == "PatchelProgressReport" &&
        !requestParameters.GetBoolOrDefault("PreviouslyStored", false)) {
        ReportPatchelProgress(writer, dataContext, requestParameters, user, cookies).PrintStoreChoice();
        return;
    }
    WebReport report;
    // A report to copy: one the user may see. Its HTML stays its author's
    // unless the user changes it here.
    std::optional<std::string> copiedHTML;
    const std::string reportID = parameters.GetValueOrEmpty("ReportID");
    if (!reportID.empty() && FindCopiedReport(dataContext, user, reportID, report)) copiedHTML = report.data;
    URLParameters form = requestParameters;

    const std::string name = parameters.TakeValueOrEmpty("SaveReportName");
    const bool isPublic = parameters.TakeBoolOrDefault("SaveReportPublic", report.isPublic);
    const std::string description = TrimmedDescription(parameters.TakeValueOrEmpty("ReportDescription"));
    const bool external = parameters.TakeBoolOrDefault("IsExternal", false);
    const std::string category = parameters.TakeValueOrEmpty("ReportCategory");
    const std::string data = parameters.TakeValueOrEmpty("ReportData");

    const bool formSubmitted = form.TakeBoolOrDefault("SaveReportSubmit", false);
    if (formSubmitted) {
        for (const char* field :
             {"SaveReportName", "SaveReportPublic", "ReportDescription", "IsExternal", "ReportCategory", "ReportData"})
            form.Remove(field);
    } else if (external) {
        form.Remove("IsExternal");
    }

    if (!name.empty()) report.name = name;
    report.isPublic = isPublic;
    if (!description.empty()) report.description = description;
    if (external) report.type = WebReport::kExternal;
    if (page == "CreateNewReport2") report.type = WebReport::kCustom;
    if (!category.empty()) {
        report.category = category;
    } else if (report.category.empty()) {
        // The kind of the page the report re-creates: the parameters name it
        // as "oldPage" (this page is "SaveReport").
        WebReport kind = report;
        if (kind.type == WebReport::kTemplate && kind.urlParameters.empty())
            kind.urlParameters = parameters.ToQueryString();
        report.category = ReportKindName(kind);
    }
    if (!data.empty()) report.data = data;
    TakeHTMLAuthor(report, copiedHTML, user);

    std::string error;
    if (parameters.TakeBoolOrDefault("SaveReportSubmit", false)) {
        PageContext context{writer, requestParameters, dataContext, pageFlag, user, cookies, ""};
        if (!CheckFormToken(context, LocalizeText("Store Report"))) return;
        if (report.type == WebReport::kTemplate && report.urlParameters.empty())
            report.urlParameters = StoredTemplateQuery(dataContext, parameters);
        if (ValidateWebReportForSave(report, user, error)) {
            dataContext.GetReportingDatabase().GetStoredReportStore().AddReport(report, user, dataContext);
            writer.WriteRedirect(
                "/webreports?page=StoredReport&PublicSortColumn=0-1&PublicColumnSortOrder=-0&PrivateSortColumn=0-1&"
                "PrivateColumnSortOrder=-0");
            return;
        }
    }

    scripts.AddFunction(JavaScriptIncludeList::kLimitText);
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PrintHeader(LocalizeText("Store Report"), "", 0, kActionNoBox, false);
    if (!error.empty()) writer.WriteErrorBox(writer.Escaped(error));
    writer.StartReportsForm("POST", "", "", "");
    form.RemovePasswordParameters();
    writer.WriteHiddenRequestParameters(form);
    writer.WriteHiddenInput("SaveReportSubmit", "1");
    WriteFormTokenInput(writer, dataContext);
    WriteReportNameInputs(writer, report, true);
    WriteReportVisibilityInputs(writer, user, report);
    writer.StartTable("");
    writer.WriteSpacerRow();
    if (report.type == WebReport::kCustom) WriteReportDataRow(writer, report);
    writer.EndTable();
    writer.WriteSubmitButton(LocalizeText("Store Report"));
    writer.EndForm();
    writer.EndReportPage();
}

void InstallReportStoreReport() {
    InstallReportClass("ReportStoreReport", [](PageContext& context, int) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportStoreReport>(context);
    });
}
