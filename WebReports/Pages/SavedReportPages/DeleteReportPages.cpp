// "DeleteSavedReportConfirm" lists the marked reports that will be deleted
// and those that cannot be; "DeleteSavedReport" deletes them, clears them
// from every user's favourites and switches off the scheduled activities
// that run them.

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ScheduledActivityStore.h"
#include "WebReports/Data/Db/VNTReporting/StoredReportStore.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/ReportLookup/ReportIdentifiers.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/SavedReportPages/SavedReportPages.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

// Where the browser goes after the deletion. The "No" button of the confirmation page posts the
// same five parameters as hidden inputs, so a change of the sort values here has to be made there
// as well.
constexpr const char* kManagementAddress =
    "/webreports?page=StoredReport&PublicSortColumn=0-1&PublicColumnSortOrder=-0&PrivateSortColumn=0-1&"
    "PrivateColumnSortOrder=-0";

// A saved report of the store (never a site's report).
bool FindStoredWebReport(PageContext& page, const WebReportID& id, WebReport& report) {
    // Both pages pass their identifiers through this check, so a site's report is refused here
    // even for a user who may modify reports. The test comes before StoredReportNumber, which is
    // thus asked only about ids of stored reports.
    if (IsSessionReport(id)) return false;
    std::optional<WebReport> stored =
        page.dataContext.GetReportingDatabase().GetStoredReportStore().FindReport(StoredReportNumber(id));
    // The caller's report is assigned only on success; after a false return it is still the
    // default one and must not be used.
    if (!stored) return false;
    report = std::move(*stored);
    return true;
}

// A request without any marked report gives an empty list, not an error: the confirmation page
// then says that none were selected, and the deleting page just redirects.
std::vector<std::string> MarkedIdentifiers(const URLParameters& parameters) {
    if (!parameters.HasParameter("reportIdentifier")) return {};
    return parameters.GetParameter("reportIdentifier").GetValues();
}

}  // namespace

// Sorts the marked identifiers into deletable reports and refused ids, lists both and offers a
// form that posts to DeleteSavedReportPage. Nothing is changed in the database here, and the
// result of the sorting is not handed on: the deleting page makes the same checks again.
void DeleteSavedReportConfirmPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    std::vector<WebReport> deletable;
    std::set<WebReportID> refused;
    std::set<std::string> seen;
    for (const std::string& identifier : MarkedIdentifiers(page.parameters)) {
        // An identifier sent twice is handled once. Without this the report would stand twice in
        // the table, as deletable is a vector and drops no duplicates itself.
        if (!seen.insert(identifier).second) continue;
        const WebReportID id = ResolveReportIdentifier(page.dataContext, page.user, identifier);
        WebReport report;
        // The lookup has to come first, since it fills the report whose creator the permission
        // check needs. Failing either test leads to the same list, so the page does not tell a
        // missing report from a forbidden one.
        if (FindStoredWebReport(page, id, report) && MayModifyWebReport(page.user, report))
            deletable.push_back(report);
        else
            refused.insert(id);
    }
    writer.WriteHTMLResponseHead();
    JavaScriptIncludeList scripts;
    PageStart start{writer, &page.dataContext, page.pageFlag, &page.user, &page.cookies, &page.parameters, scripts};
    start.title = LocalizeText("Delete Reports");
    start.navigationHistoryIndex = page.parameters.GetIntOrDefault("navHistoryIndex", -1);
    WritePageBodyStart(start);
    // Only an empty selection ends here. If every marked report was refused, the page goes on to
    // the second list.
    if (deletable.empty() && refused.empty()) {
        writer.WriteEscapedTextLine(LocalizeText("No reports were selected to be deleted."));
        writer.EndReportPage();
        return;
    }
    if (!deletable.empty()) {
        writer.WriteEscapedTextLine(
            LocalizeText("The following reports will be deleted.  It will also be removed from any user's "
                         "Favorites.  If the report is being scheduled to archive or email, it will be disabled."));
        writer.WriteEscapedTextLine(LocalizeText("Are you sure you wish to delete reports?"));
        writer.WriteLineBreak();
        // Reports whose names compare as equal stay in the order of the request.
        std::stable_sort(deletable.begin(), deletable.end(),
                         [](const WebReport& a, const WebReport& b) { return CompareSortValues(a.name, b.name) < 0; });
        writer.StartTable("width=\"100%\"");
        writer.StartRow("");
        for (const char* heading : {"Name", "Category", "Creator"})
            writer.WriteCell(writer.Escaped(LocalizeText(heading)), "align=\"left\" class=\"columnHeadingOut\"");
        writer.EndRow();
        for (const WebReport& report : deletable) {
            writer.StartRow("");
            writer.WriteCell(writer.Escaped(report.name), "");
            writer.WriteCell(writer.Escaped(report.category), "");
            writer.WriteCell(writer.Escaped(report.username), "");
            writer.EndRow();
        }
        writer.EndTable();
    }
    if (!refused.empty()) {
        writer.WriteLineBreak();
        writer.WriteEscapedTextLine(
            LocalizeText("The following reports could not be found, or are not deletable by the current user."));
        writer.StartList("");
        // A refused entry is known only by its id, so the number stands in place of a name: object
        // 42 of a site displayed as "Main" becomes "42 (Main)", and an id without a site just
        // "42".
        for (const WebReportID& id : refused) {
            std::string item = std::to_string(id.ObjectID);
            if (id.Site) item += " (" + page.dataContext.GetSiteDisplayName(*id.Site) + ")";
            writer.WriteListItem(writer.Escaped(item));
        }
        writer.EndList();
    }
    // With refused reports alone there is nothing to confirm, so neither button is written.
    if (!deletable.empty()) {
        writer.WriteLineBreak();
        writer.StartTable("border=\"0\"");
        writer.StartRow("");
        writer.StartCell("");
        writer.StartReportsForm("POST", "", "", "");
        writer.WriteHiddenInput("page", "DeleteSavedReport");
        // The marked identifiers reach the deleting page through these repeated parameters. The
        // request's own "page" is removed from the copy because the form already names
        // DeleteSavedReport; otherwise it would carry two values for "page".
        URLParameters repeated = page.parameters;
        repeated.Remove("page");
        writer.WriteHiddenRequestParameters(repeated);
        // DeleteSavedReportPage checks this token before it does anything else.
        WriteFormTokenInput(writer, page.dataContext);
        writer.WriteRaw(Html::Literal("<input type=submit value=\"&nbsp;") +
                        writer.EscapedAttribute(LocalizeText("Yes")) + Html::Literal("&nbsp;\">"));
        writer.EndForm();
        writer.EndCell();
        // "No" is a separate form in its own cell: it sends neither the marked identifiers nor a
        // token, and only opens the list of reports again.
        writer.StartCell("");
        writer.StartReportsForm("POST", "", "", "");
        for (const auto& [name, value] :
             std::vector<std::pair<const char*, const char*>>{{"page", "StoredReport"},
                                                              {"PublicSortColumn", "0-1"},
                                                              {"PublicColumnSortOrder", "-0"},
                                                              {"PrivateSortColumn", "0-1"},
                                                              {"PrivateColumnSortOrder", "-0"}})
            writer.WriteHiddenInput(name, value);
        writer.WriteRaw(Html::Literal("<input type=submit value=\"&nbsp;") +
                        writer.EscapedAttribute(LocalizeText("No")) + Html::Literal("&nbsp;&nbsp;\">"));
        writer.EndForm();
        writer.EndCell();
        writer.EndRow();
        writer.EndTable();
    }
    writer.EndReportPage();
}

// Resolves and checks each identifier afresh, since a request can arrive without the confirmation
// page or after a report or the user's rights have changed. Identifiers that fail are logged and
// skipped, and the others are still deleted.
void DeleteSavedReportPage(PageContext& page) {
    if (!CheckFormToken(page, LocalizeText("Delete Reports"))) return;
    // A set of resolved ids, so different identifiers that lead to the same report cause one
    // deletion.
    std::set<WebReportID> doomed;
    for (const std::string& identifier : MarkedIdentifiers(page.parameters)) {
        const WebReportID id = ResolveReportIdentifier(page.dataContext, page.user, identifier);
        WebReport report;
        if (FindStoredWebReport(page, id, report) && MayModifyWebReport(page.user, report))
            doomed.insert(id);
        else
            LogDebugLine("Could not delete report id");
    }
    WebReportsODBCDatabase& database = page.dataContext.GetReportingDatabase();
    // Deleting starts only after the whole request has been checked. The activities' key is made
    // from the data context and the id, so the WebReport read above need not be kept.
    for (const WebReportID& id : doomed) {
        database.GetStoredReportStore().DeleteReport(id);
        database.GetScheduledActivityStore().DisableActivitiesOfStoredReport(MakeStoredReportKey(page.dataContext, id));
    }
    // The redirect is also written when no report passed the checks; the user then sees the list
    // unchanged.
    page.writer.WriteRedirect(kManagementAddress);
}
