/*
 * Builds the page that lists operators with their computer and action counts, sorted and cut into
 * pages, and registers the operator reports by name. PrintReport reads the request's parameters,
 * lets CollectOperators gather the rows, sorts them through CompareRowsByColumn and prints those
 * of the current page. CollectOperators counts computers, administrators and actions first and
 * walks the users last, because a row takes its two numbers from the finished counts. The counts
 * are kept per database ID, so operators of the same name in two databases are not mixed.
 */
#include <map>
#include <memory>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Store/Action/Action.h"
#include "WebReports/ActionReports/ActionRows.h"
#include "WebReports/Configuration/WebReportsConfiguration.h"
#include "WebReports/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreCursors.h"
#include "WebReports/Frame/PageBoxes.h"
#include "WebReports/Frame/PageFrame.h"
#include "WebReports/Html/PagingControls.h"
#include "WebReports/Html/ResultPager.h"
#include "WebReports/Html/WebReportsHTML.h"
#include "WebReports/OperatorReports/OperatorReports.h"
#include "WebReports/PropertyReports/PropertyValues.h"
#include "WebReports/ReportCore/ResultTables.h"
#include "WebReports/ReportCore/RowWriters.h"
#include "WebReports/Router/PageTable.h"
#include "WebReports/Sessions/WebReportsSession.h"
#include "WebReports/Users/WebReportsUser.h"

namespace {

// Names ordered and counted without regard to ASCII case.
struct OperatorNameLess {
    // As the order of the map below, this makes "Ann" and "ANN" one key: their counts add up under
    // the spelling that came first.
    bool operator()(const std::string& a, const std::string& b) const {
        return CompareIgnoringCase(ConstData(a), ConstData(b)) < 0;
    }
};
using OperatorNameCounts = std::map<std::string, std::int32_t, OperatorNameLess>;

template <typename T>
int CompareOperatorValues(T a, T b) {
    // Needs nothing but operator<, so it serves numbers and bool alike; false against true gives
    // -1, which places non-masters before masters.
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareOperatorTimes(const ZonedTime& a, const ZonedTime& b) {
    // Two times of which neither is before the other count as equal and give 0.
    return a.IsBefore(b) ? -1 : (b.IsBefore(a) ? 1 : 0);
}

std::int64_t Seconds(const ZonedTime& time) { return Instant::FromZonedTime(time).GetSeconds(); }

std::int32_t CountOf(const std::map<std::int32_t, OperatorNameCounts>& counts, std::int32_t databaseID,
                     const std::string& name) {
    // Looks up with find because operator[] is not available on a const map and would add entries;
    // a database or a name that was never counted gives 0.
    const auto database = counts.find(databaseID);
    if (database == counts.end()) return 0;
    const auto found = database->second.find(name);
    return found == database->second.end() ? 0 : found->second;
}

}  // namespace

std::optional<OperatorDetails> FindOperatorDetails(WebReportsSession& session, const std::string& userName) {
    // A linear search that ignores case and ends at the first match; nullopt tells the caller that
    // the masthead does not list the name.
    for (const MastheadOperator& entry : session.GetActionSiteMasthead().GetOperatorList().GetOperators())
        if (EqualsIgnoringCase(ConstData(entry.GetDatabaseName()), ConstData(userName)))
            return OperatorDetails{entry.CanCreateCustomContent(), std::string()};
    return std::nullopt;
}

int CompareRowsByColumn(const WebReportsOperator& a, const WebReportsOperator& b, const RowSortContext& context,
                        const ReportColumn& column) {
    switch (column.kind) {
        case ColumnKind::kName: {
            // The sign is all that matters here: the result is reduced to -1, 0 or 1, the values
            // the two helpers above give.
            const int compared =
                CompareIgnoringCase(ConstData(a.record.GetUserName()), ConstData(b.record.GetUserName()));
            return compared < 0 ? -1 : (compared > 0 ? 1 : 0);
        }
        case ColumnKind::kDatabase:
            // Rows are ordered by the database's name, looked up through the context, not by the
            // ID that the row stores.
            return CompareSortValues(context.dataContext.GetDatabaseName(a.databaseID),
                                     context.dataContext.GetDatabaseName(b.databaseID));
        case ColumnKind::kType: return CompareOperatorValues(a.record.IsMaster(), b.record.IsMaster());
        case ColumnKind::kCreationTime:
            return CompareOperatorTimes(a.record.GetCreationTime(), b.record.GetCreationTime());
        case ColumnKind::kLastLogin:
            return CompareOperatorTimes(a.record.GetLastLoginTime(), b.record.GetLastLoginTime());
        case ColumnKind::kCustomContent: return CompareOperatorValues(a.customContent, b.customContent);
        case ColumnKind::kEmail: return CompareSortValues(a.email, b.email);
        case ColumnKind::kAdministrableComputers:
            return CompareOperatorValues(a.administrableComputers, b.administrableComputers);
        case ColumnKind::kDeployedActions: return CompareOperatorValues(a.deployedActions, b.deployedActions);
        // A kind without a case is an error, not a tie, so a column added to PrintReport's list
        // needs a comparison here before the list can be sorted by it.
        default: throw UnknownColumnException();
    }
}

// Example: two computers of database 1 name {ann, bob} and {Ann} as administrators. Then ann is
// shown with 2 computers and bob with 1, while a master operator of that database is shown with 2,
// whether named or not.
void ReportOperatorList::CollectOperators(std::string_view namePrefix, WebReportsObjectList<WebReportsOperator>& rows) {
    std::map<std::int32_t, std::int32_t> computers;
    std::map<std::int32_t, OperatorNameCounts> administrators;
    const property_result_lookup_key administratorsKey{RetrievedPropertySelector("client administrators"), 0,
                                                       kPagePropertyFetch};
    for (WebReportsDataContext::ComputerHandle computer = dataContext.BeginComputers(); !computer.AtEnd(); ++computer) {
        const std::int32_t databaseID = computer.GetDatabaseID();
        const WebReportsDataContext::PropertyResultHandle result =
            dataContext.FindPropertyResult(administratorsKey, databaseID, *computer, kPagePropertyFetch);
        // A computer with no result, or with a failed one, adds to no name's count, yet it still
        // enters its database's total below.
        if (!result.AtEnd() && result->second && !result->second->IsFailure())
            for (std::size_t i = 0; i < result->second->GetValueCount(); ++i)
                ++administrators[databaseID][result->second->GetValue(i)];
        ++computers[databaseID];
    }
    progress.SetPosition(200);
    std::map<std::int32_t, OperatorNameCounts> actions;
    for (WebReportsDataContext::ActionHandle action = dataContext.BeginActions(); !action.AtEnd(); ++action) {
        const Action& record = *action->second;
        const std::int32_t databaseID = action.GetDatabaseID();
        // Without an issuer there is no name to credit the action to.
        if (!IsReportableAction(record) || !record.GetSMIMEFields().HasIssuer()) continue;
        // One result is enough for an action to count as deployed, so only the start of its
        // results is looked at; an action without results is left out.
        if (dataContext.BeginActionResults(databaseID, action->first).AtEnd()) continue;
        ++actions[databaseID][record.GetSMIMEFields().GetIssuer()];
    }
    progress.SetPosition(400);
    // The restriction to the user's console users applies only when all three conditions fail: the
    // user is no administrator, the configuration does not allow all operators, and the user has
    // at least one console user.
    const bool allOperators =
        user.IsAdmin() || WebReportsConfiguration::Instance().GetAllowAllOperators() || user.GetConsoleUsers().empty();
    for (WebReportsDataContext::UserHandle entry = dataContext.BeginUsers(); !entry.AtEnd(); ++entry) {
        const UserInfo& record = entry->second;
        const std::string& name = record.GetUserName();
        // Compares just the first characters of the name, as many as the prefix has: with "an",
        // "anna" stays and "bob" is skipped. A name shorter than the prefix cannot match.
        if (!namePrefix.empty() && name.compare(0, namePrefix.size(), namePrefix) != 0) continue;
        if (!allOperators && user.GetConsoleUsers().count(name) == 0) continue;
        const std::int32_t databaseID = entry.GetDatabaseID();
        WebReportsOperator row;
        row.record = record;
        row.databaseID = databaseID;
        // A master is credited with all computers counted in its database, the others with those
        // that name them. The count() test keeps operator[] from adding an entry for a database
        // without computers.
        row.administrableComputers = record.IsMaster() ? (computers.count(databaseID) != 0 ? computers[databaseID] : 0)
                                                       : CountOf(administrators, databaseID, name);
        row.deployedActions = CountOf(actions, databaseID, name);
        // An operator the masthead does not list keeps the values these two fields had in the new
        // row.
        if (const std::optional<OperatorDetails> details = FindOperatorDetails(entry.GetSession(), name)) {
            row.customContent = details->customContent;
            row.email = details->email;
        }
        rows.Add(row);
    }
    progress.SetPosition(600);
}

void ReportOperatorList::PrintReport() {
    ColumnSortOrder order(parameters, "");
    const std::int32_t page = parameters.TakeIntOrDefault("ResultPage", 0);
    const std::string namePrefix = parameters.TakeValueOrEmpty("OperatorNameBegins");
    parameters.Remove("ReportType");
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PrintHeader(LocalizeText("All Operators"), "", 0,
                kActionFilter | kActionStore | kActionCSV | kActionPrintable | kActionEmail, true);
    WebReportsObjectList<WebReportsOperator> rows;
    CollectOperators(namePrefix, rows);
    progress.SetPosition(500);
    WriteSearchBox(writer, requestParameters, "OperatorNameBegins", LocalizeText("Find operators that start with: "),
                   namePrefix);
    // The same list drives the sort, the table header and the rows, so the three agree on which
    // columns exist.
    ReportColumnList columns;
    columns.Add(ColumnKind::kName, LocalizeText("Name"), true);
    columns.Add(ColumnKind::kDatabase, LocalizeText("Database"), true);
    columns.Add(ColumnKind::kType, LocalizeText("Type"), true);
    columns.Add(ColumnKind::kCreationTime, LocalizeText("Creation Time"), true);
    columns.Add(ColumnKind::kLastLogin, LocalizeText("Last Login"), true);
    columns.Add(ColumnKind::kCustomContent, LocalizeText("Custom Content"), true);
    columns.Add(ColumnKind::kEmail, LocalizeText("Email Address"), true);
    columns.Add(ColumnKind::kAdministrableComputers, LocalizeText("Administrable Computers"), true);
    columns.Add(ColumnKind::kDeployedActions, LocalizeText("Deployed Actions"), true);
    // The whole set is sorted before the pager divides it, so a page is a slice of the full order
    // and not of the order of collection.
    rows.Sort(RowSortContext{dataContext, order, columns});
    progress.SetPosition(600);
    progress.SetRange(600, 950);
    ResultPager pager(static_cast<std::int32_t>(rows.Size()), user.GetResultsPerPage(), page, !writer.IsNormal());
    // Works on a copy, so that the login parameters are dropped from the table's links while the
    // report's own parameters stay as they are.
    URLParameters linkParameters = parameters;
    linkParameters.RemoveLoginParameters();
    const ReportTableContext table{writer, requestParameters, dataContext, linkParameters.ToQueryString(), columns};
    PrintListTableHeader(writer, user, columns, pager, requestParameters, "", LocalizeText("operator"),
                         LocalizeText("operators"));
    // Start gets the full row count, so the loop must call Step for rows that are not printed as
    // well.
    progress.Start(static_cast<std::uint32_t>(rows.Size()));
    for (std::size_t i = 0; i < rows.Size(); ++i) {
        progress.Step();
        if (pager.IsCurrentRowOnPage()) {
            const WebReportsOperator& row = rows.At(i);
            OperatorRow cells;
            cells.name = row.record.GetUserName();
            cells.master = row.record.IsMaster();
            cells.creationTime = Seconds(row.record.GetCreationTime());
            // For an operator who has never logged in the cell keeps its initial value instead of
            // a converted time.
            if (row.record.HasLoggedIn()) cells.lastLogin = Seconds(row.record.GetLastLoginTime());
            cells.databaseID = row.databaseID;
            // Both counts start at 0 and only grow, so the casts to unsigned change no value.
            cells.administrableComputers = static_cast<std::uint32_t>(row.administrableComputers);
            cells.deployedActions = static_cast<std::uint32_t>(row.deployedActions);
            cells.customContent = row.customContent;
            cells.email = row.email;
            writer.StartStripedRow("");
            PrintOperatorRow(table, cells);
            writer.EndRow();
        }
        // The pager judges its own current row and is given no index, so it has to advance
        // together with i, also past rows that are not on the page.
        pager.NextRow();
    }
    writer.EndTable();
    WritePagingControls(writer, requestParameters, pager, "");
    writer.EndReportPage();
}

// Ties the two report names to factories that make a new report for the context they are given.
// The second argument has no name because neither report uses it.
void InstallOperatorReports() {
    InstallReportClass("ReportOperatorList", [](PageContext& context, int) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportOperatorList>(context);
    });
    InstallReportClass("ReportSingleOperator", [](PageContext& context, int) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportSingleOperator>(context);
    });
}
