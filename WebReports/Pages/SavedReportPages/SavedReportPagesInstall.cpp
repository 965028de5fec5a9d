/*
 * Puts the saved-report pages into the router's page table, keyed by a request's "page" value, and
 * hands the router the function that turns a ReportID into stored parameters. Saving is installed
 * separately, as a report class. The loader finds the report, checks that the user may see it, and
 * fills in either a query or a refusal.
 */
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/FilterParameters/FilterParameters.h"
#include "WebReports/Data/ReportLookup/ReportIdentifiers.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/SavedReportPages/SavedReportPages.h"
#include "WebReports/Web/Router/Dispatch.h"
#include "WebReports/Web/Router/PageTable.h"
#include "WebReports/Web/Router/TemplateParameters.h"

void InstallReportStoreReport();

namespace {

// "page=Report&ReportID=...": the stored query of a report the user may see.
bool LoadStoredReportParameters(WebReportsDataContext& context, WebReportsUser& user, std::string_view reportID,
                                StoredReportParameters& parameters) {
    WebReport report;
    const WebReportID id = ResolveReportIdentifier(context, user, reportID);
    if (!FindWebReport(context, id, report)) return false;
    // The same answer as for an unknown report, so a user cannot tell that another user's private
    // report exists.
    if (!IsReportOpenToUser(report, user)) return false;
    parameters.custom = report.type == WebReport::kCustom;
    parameters.name = report.name;
    // Custom and external reports carry no query: the caller gets true with urlText left unset.
    if (report.type != WebReport::kTemplate) return true;
    // A saved report kept the rule when it was stored; a site's document
    // comes as its site wrote it.
    if (IsSessionReport(id)) {
        parameters.refusal = CheckSiteReportParameters(report.urlParameters);
        // Still true, because the report was found: the caller has to look at refusal before it
        // uses urlText.
        if (!parameters.refusal.empty()) return true;
    }
    parameters.urlText = QualifyStoredQueryFilterName(report.urlParameters, report.username);
    return true;
}

}  // namespace

void InstallSavedReportPages() {
    PageTable& table = PageTable::Instance();
    table.SetPageHandler("StoredReport", SavedReportListPage);
    table.SetPageHandler("StoredReportDescription", StoredReportDescriptionPage);
    table.SetPageHandler("AddFavoriteReport", AddFavoriteReportPage);
    table.SetPageHandler("RemoveFavoriteReport", RemoveFavoriteReportPage);
    table.SetPageHandler("ImportReport", ImportReportPage);
    table.SetPageHandler("DeleteSavedReportConfirm", DeleteSavedReportConfirmPage);
    table.SetPageHandler("DeleteSavedReport", DeleteSavedReportPage);
    table.SetPageHandler("EditStoredReport", EditStoredReportPage);
    InstallReportStoreReport();
    SetStoredReportLoader(LoadStoredReportParameters);
}
