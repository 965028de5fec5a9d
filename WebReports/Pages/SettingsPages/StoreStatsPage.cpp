// "StoreStats": the process's memory, the estimated size of every store of
// every database session, the process-wide shared results and the total.

#include <cinttypes>
#include <cstdio>
#include <fstream>

#include "Store/ActionResult/ActionResult.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/SessionsSnapshot.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Pages/SettingsPages/StoreStatsPageInternal.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"
#include "Windows/System/MemoryStatistics.h"

namespace {

// Binary megabytes, 1024 * 1024 bytes, as a double so that the division keeps its fraction.
constexpr double kMegabyte = 1048576.0;
// What one site of the site store takes besides its texts.
constexpr std::uint64_t kSiteRecordBytes = 160;

// The site store has no estimate of its own: its records and their texts.
std::uint64_t EstimateSiteStore(WebReportsSession& session) {
    // Adds a fixed amount per site and the lengths of its five texts. A site whose texts come to
    // 40 characters counts as 200 bytes, and an empty store as 0. Spare string capacity and the
    // map's own nodes are not counted, so this is an estimate.
    std::uint64_t bytes = 0;
    for (const auto& [id, site] : session.GetSiteStore().GetSiteMap())
        bytes += kSiteRecordBytes + site.Name.size() + site.GatherURL.size() + site.Masthead.size() +
                 site.SubscribeSMIME.size() + site.UnsubscribeSMIME.size();
    return bytes;
}

std::uint64_t CountPatchelResults(WebReportsSession& session) {
    return session.GetPatchelResultTimeStore().GetResultCount();
}

// One line of the session table. The defaults let {nullptr} stand for a blank row.
struct StatisticRow {
    const char* label;  // nullptr: a blank row
    std::uint64_t value = 0;
    // Decides two things: whether the value is shown in megabytes, and whether it goes into the
    // session total.
    bool bytes = false;
};

}  // namespace

// Writes a label cell and a value cell; the table has to be open already. The label is escaped
// here, so callers pass plain text. 1572864 with bytes set shows as "1.500 MB", without it as the
// bare number.
void WriteStatisticRow(WebReportsHTML& writer, const std::string& label, std::uint64_t value, bool bytes) {
    writer.StartRow("");
    writer.WriteCell(Html::Literal("<b>") + writer.Escaped(label) + Html::Literal("</b>"), "");
    writer.WriteCell(bytes ? Html::Fixed(static_cast<double>(value) / kMegabyte, 3) + Html::Literal(" MB")
                           : Html::Number(static_cast<long long>(value)),
                     "");
    writer.EndRow();
}

// Writes a table of its own. These figures describe the whole process and overlap with the stores,
// so they are not returned and do not enter the grand total.
void WriteProcessMemoryStatistics(WebReportsHTML& writer) {
    const AddressSpaceStatistics space = GetAddressSpaceStatistics();
    writer.StartTable("");
    WriteStatisticRow(writer, "Commit:", space.committedBytes, true);
    WriteStatisticRow(writer, "Free:", space.freeBytes, true);
    WriteStatisticRow(writer, "Reserve:", space.reservedBytes, true);
    WriteStatisticRow(writer, "Max Free Block:", space.largestFreeBytes, true);
    // What the process holds in memory, from /proc/self/status.
    if (const std::optional<ProcessMemoryFigures> figures = GetProcessMemoryFigures()) {
        // Both rows are left out when the figures cannot be had; the table is closed either way.
        WriteStatisticRow(writer, "Resident:", figures->residentBytes, true);
        WriteStatisticRow(writer, "Peak Resident:", figures->peakResidentBytes, true);
    }
    writer.EndTable();
}

// Collects the rows in an array, adds up the byte rows and then writes the table, so the total and
// the rows come from the same readings. A new store needs just a row in the array to be shown and
// counted.
std::uint64_t WriteSessionStatistics(WebReportsHTML& writer, WebReportsSession& session) {
    // Every figure first, then the table.
    const StatisticRow rows[] = {
        {"Session:", session.EstimateMemoryUsage() + 56u, true},
        {"Site Cache:", EstimateSiteStore(session), true},
        {"Site Cache Properties:", 0, false},
        {"Site Cache Fields:", 0, false},
        {nullptr},
        {"Retrieved Property Store:", session.GetRetrievedPropertyStore().EstimateMemoryUse(), true},
        {"Number of Properties: ", session.GetRetrievedPropertyStore().GetPropertyCount(), false},
        {nullptr},
        {"Retrieved Property Result Store:", session.GetRetrievedPropertyResultStore().EstimateMemoryUse(), true},
        {nullptr},
        {"Computer Store:", session.GetComputerStore().EstimateMemoryUse(), true},
        {"Number of Computers:", session.GetComputerStore().GetComputerIDs().size(), false},
        {nullptr},
        {"Patchel Store:", session.GetPatchelStore().EstimateHeapSize(), true},
        {"Patchel Result Store:", session.GetPatchelResultTimeStore().EstimateMemoryUsage(), true},
        {"Number of Patchel Results:", CountPatchelResults(session), false},
        {nullptr},
        {"Action Store:", session.GetActionStore().EstimateHeapSize(), true},
        {"All Action IDs:", session.GetActionStore().GetAllActionIDs().size(), false},
        {nullptr},
        {"Action Result Store:", session.GetActionResultStore().EstimateHeapSize(), true},
        {"Number of Action Results:", session.GetActionResultStore().GetResultCount(), false},
        {nullptr},
        {"Analysis Store:", session.GetAnalysisStore().EstimateMemoryUse(), true},
        {"User Store:", session.GetUserStore().GetMemoryUsage(), true},
        {"Comments Store:", session.GetCommentStore().EstimateMemoryUse(), true},
        {"Unmanaged Asset Store:", session.GetUnmanagedAssetStore().EstimateMemoryUse(), true},
        {"Historical Computer Store:", session.GetHistoricalComputerStore().EstimateMemoryUse(), true},
        {"Historical Patchel Store:", session.GetHistoricalPatchelStore().EstimateMemoryUse(), true},
        {"Web Reports User Store:", session.GetUserSpecificStores().EstimateMemoryUse(), true},
    };
    // Counts are left out because they are not bytes: rows of 1000 bytes, 200 bytes and 8
    // computers give 1200, not 1208. Blank rows are skipped as well.
    std::uint64_t total = 0;
    for (const StatisticRow& row : rows)
        if (row.label != nullptr && row.bytes) total += row.value;
    writer.StartTable("");
    for (const StatisticRow& row : rows) {
        if (row.label == nullptr)
            writer.WriteSpacerRow();
        else
            WriteStatisticRow(writer, row.label, row.value, row.bytes);
    }
    // Written after the loop and not held as a row, since as a byte row it would be added to
    // itself.
    WriteStatisticRow(writer, "Session Total:", total, true);
    writer.EndTable();
    return total;
}

void WriteAllSessionStatistics(WebReportsHTML& writer, WebReportsDataContext& context) {
    std::uint64_t total = 0;
    // Declared outside the block below, so it and the hold it carries last until the function
    // ends, past the last use of the sessions. When no sessions can be had, the loop is skipped
    // and the final table still appears with a session share of 0.
    SessionsSnapshot snapshot;
    // The read hold keeps the background thread from changing a store while
    // its figures are taken.
    if (context.GetSessions(snapshot)) {
        for (const auto& [id, session] : *snapshot.sessions) {
            writer.WriteLineBreak();
            // The database name is text an administrator entered, so it is escaped before the bold
            // style is put around it.
            writer.WriteTextLine(writer.ApplyFontStyle(writer.Escaped(context.GetDatabaseName(id)), kStyleBold));
            total += WriteSessionStatistics(writer, *session);
        }
    }
    // The property results live in each session's result store; only the
    // action results are shared between sessions.
    const std::uint64_t sharedGlobal = 0;
    // Taken once for the process. Adding it inside the loop would count the same shared results
    // again for each session: with 3 sessions and 10 MB shared, 30 MB instead of 10.
    const std::uint64_t sharedActions = SharedActionResultSet::EstimateHeapSize();
    writer.StartTable("");
    WriteStatisticRow(writer, "Shared Global Results:", sharedGlobal, true);
    WriteStatisticRow(writer, "Shared Action Results:", sharedActions, true);
    // The sum of the session totals and both shared figures; the process memory table above has no
    // part in it.
    WriteStatisticRow(writer, "Grand Total:", total + sharedGlobal + sharedActions, true);
    writer.EndTable();
}

// The order is that of the output: response head, start of the page body, the process table, the
// session tables, then the end of the page. There is no administrator check, as the statistics are
// open to every user.
void PrintStoreStatsPage(PageContext& page) {
    page.writer.WriteHTMLResponseHead();
    JavaScriptIncludeList scripts;
    PageStart start{page.writer,   &page.dataContext, page.pageFlag, &page.user,
                    &page.cookies, &page.parameters,  scripts};
    start.title = "Statistics";
    // -1 stands for a request that names no place in the navigation history.
    start.navigationHistoryIndex = page.parameters.GetIntOrDefault("navHistoryIndex", -1);
    WritePageBodyStart(start);
    WriteProcessMemoryStatistics(page.writer);
    WriteAllSessionStatistics(page.writer, page.dataContext);
    page.writer.EndReportPage();
}
