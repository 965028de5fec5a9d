/*
 * Builds the page that lists console operators, one row for each user record the walk lets
 * through, and installs both operator reports under their names. PrintReport takes the paging,
 * prefix and sort parameters, has CollectOperators fill the rows, then sorts them and writes the
 * table through one shared set of column definitions. CollectOperators walks the computers and the
 * actions once each to build counts per database, so a user's row afterwards needs only map
 * lookups. The names in those counts are matched without ASCII case, while the prefix filter
 * respects it.
 */
#include <map>
#include <memory>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Time/Clock.h"
#include "Store/Action/Action.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/ActionReports/ActionRows.h"
#include "WebReports/Pages/OperatorReports/OperatorReports.h"
#include "WebReports/Pages/PropertyValues/PropertyValues.h"
#include "WebReports/Web/Frame/PageBoxes.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/PagingControls.h"
#include "WebReports/Web/Html/ReportLinks.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ResultTables.h"
#include "WebReports/Web/ReportCore/RowWriters.h"
#include "WebReports/Web/Router/PageTable.h"

namespace {

// Names ordered and counted without regard to ASCII case.
struct OperatorNameLess {
    bool operator()(const std::string& a, const std::string& b) const {
        // Names that differ only in case are one key: issuers "Bob" and "bob" add up to a count of
        // 2, kept under the spelling that came first.
        return CompareIgnoringCase(ConstData(a), ConstData(b)) < 0;
    }
};
using OperatorNameCounts = std::map<std::string, std::int32_t, OperatorNameLess>;

// Needs only IsBefore: two times of which neither is before the other compare as 0.
int CompareOperatorTimes(const ZonedTime& a, const ZonedTime& b) {
    return a.IsBefore(b) ? -1 : (b.IsBefore(a) ? 1 : 0);
}

// A time of the operator's record as the list shows it: to the second, in
// the server's local time.
std::string OperatorTimeText(const ZonedTime& time) {
    // Rebuilding the time from its whole seconds drops any smaller fraction; the offset is applied
    // afterwards, to the copy, so the record's own time stays as it is.
    ZonedTime local = ZonedTimeFromSeconds(Instant::FromZonedTime(time).GetSeconds());
    local.ConvertToOffset(GetLocalUTCOffset());
    return FormatShortDateTime(local);
}

using OperatorTable = ColumnTable<WebReportsOperator, ReportTableContext>;

std::string DatabaseOf(const ReportTableContext& table, const WebReportsOperator& row) {
    return table.dataContext.GetDatabaseName(row.databaseID);
}

// The columns of the operator list.
const OperatorTable& OperatorColumns() {
    using Row = WebReportsOperator;
    using Table = ReportTableContext;
    // Built on first use and then shared by every request. The functions capture nothing and get
    // all request data through their arguments, which keeps one request's state out of the next.
    static const OperatorTable columns({
        {ColumnKind::kName, "Name", true,
         [](const Table& t, const Row& row) {
             const std::string& name = row.record.GetUserName();
             return MakeOperatorLink(t.writer.GetOutputMode(), t.linkParameters, DatabaseOf(t, row), name, name);
         },
         [](const Row& a, const Row& b, const RowSortContext&) {
             const int compared =
                 CompareIgnoringCase(ConstData(a.record.GetUserName()), ConstData(b.record.GetUserName()));
             // Reduces the result to -1, 0 or 1, the same values CompareOperatorTimes gives.
             return compared < 0 ? -1 : (compared > 0 ? 1 : 0);
         }},
        {ColumnKind::kDatabase, "Database", true,
         [](const Table& t, const Row& row) { return t.writer.Escaped(DatabaseOf(t, row)); },
         [](const Row& a, const Row& b, const RowSortContext& context) {
             // A row holds only the database's ID, so the names are looked up for each comparison.
             // Sorting by the ID would not give the alphabetical order a reader of the column
             // expects.
             return CompareSortValues(context.dataContext.GetDatabaseName(a.databaseID),
                                      context.dataContext.GetDatabaseName(b.databaseID));
         }},
        {ColumnKind::kType, "Type", true,
         [](const Table& t, const Row& row) {
             return t.writer.Escaped(LocalizeText(row.record.IsMaster() ? "Master Operator" : "Operator"));
         },
         [](const Row& a, const Row& b, const RowSortContext&) {
             // Compares the flag and not the shown word, so the order does not change with the
             // language of the page.
             return CompareValues(a.record.IsMaster(), b.record.IsMaster());
         }},
        {ColumnKind::kCreationTime, "Creation Time", true,
         [](const Table& t, const Row& row) {
             return t.writer.Escaped(OperatorTimeText(row.record.GetCreationTime()));
         },
         [](const Row& a, const Row& b, const RowSortContext&) {
             return CompareOperatorTimes(a.record.GetCreationTime(), b.record.GetCreationTime());
         }},
        {ColumnKind::kLastLogin, "Last Login", true,
         [](const Table& t, const Row& row) {
             // HasLoggedIn decides whether the login time means anything. The placeholder contains
             // angle brackets and so goes through Escaped like the other texts.
             return t.writer.Escaped(row.record.HasLoggedIn() ? OperatorTimeText(row.record.GetLastLoginTime())
                                                              : LocalizeText("<none>"));
         },
         [](const Row& a, const Row& b, const RowSortContext&) {
             return CompareOperatorTimes(a.record.GetLastLoginTime(), b.record.GetLastLoginTime());
         }},
        {ColumnKind::kCustomContent, "Custom Content", true,
         [](const Table& t, const Row& row) {
             return t.writer.Escaped(LocalizeText(row.customContent ? "Enabled" : "Disabled"));
         },
         [](const Row& a, const Row& b, const RowSortContext&) {
             return CompareValues(a.customContent, b.customContent);
         }},
        {ColumnKind::kEmail, "Email Address", true,
         [](const Table& t, const Row& row) { return t.writer.Escaped(row.email); },
         [](const Row& a, const Row& b, const RowSortContext&) { return CompareSortValues(a.email, b.email); }},
        {ColumnKind::kAdministrableComputers, "Administrable Computers", true,
         [](const Table&, const Row& row) {
             // The counts start at 0 and are only ever incremented, so the cast to unsigned does
             // not change them.
             return Html::Number(static_cast<std::uint32_t>(row.administrableComputers));
         },
         [](const Row& a, const Row& b, const RowSortContext&) {
             return CompareValues(a.administrableComputers, b.administrableComputers);
         }},
        {ColumnKind::kDeployedActions, "Deployed Actions", true,
         [](const Table&, const Row& row) { return Html::Number(static_cast<std::uint32_t>(row.deployedActions)); },
         [](const Row& a, const Row& b, const RowSortContext&) {
             return CompareValues(a.deployedActions, b.deployedActions);
         }},
    });
    return columns;
}

// Looks up with find at both levels, so a database or a name without a count gives 0 and the maps
// are not extended. A count stored under "bob" is also found for "BOB", because the inner map
// ignores case.
std::int32_t CountOf(const std::map<std::int32_t, OperatorNameCounts>& counts, std::int32_t databaseID,
                     const std::string& name) {
    const auto database = counts.find(databaseID);
    if (database == counts.end()) return 0;
    const auto found = database->second.find(name);
    return found == database->second.end() ? 0 : found->second;
}

}  // namespace

// The operator's entry in the masthead's operator list: its custom-content
// flag, and its common name, which the administration tool writes the
// operator's e-mail address into.
std::optional<OperatorDetails> FindOperatorDetails(WebReportsSession& session, const std::string& userName) {
    // A linear search in which the first match wins. The text compared with the user name is what
    // the entry returns from GetDatabaseName; it is not the name of the database the session
    // belongs to.
    for (const MastheadOperator& entry : session.GetActionSiteMasthead().GetOperatorList().GetOperators())
        if (EqualsIgnoringCase(ConstData(entry.GetDatabaseName()), ConstData(userName)))
            return OperatorDetails{entry.CanCreateCustomContent(), entry.GetCommonName()};
    // Callers then keep their defaults: custom content disabled and an empty e-mail address.
    return std::nullopt;
}

// Gives code outside this file access to the comparisons of the column table, which is itself
// local to the file.
int CompareRowsByColumn(const WebReportsOperator& a, const WebReportsOperator& b, const RowSortContext& context,
                        const ReportColumn& column) {
    return OperatorColumns().CompareRows(a, b, context, column);
}

// The three count maps must be complete before the users are walked, since each row reads its
// final numbers from them. Rows are added in the order of the walk and are not sorted here.
void ReportOperatorList::CollectOperators(std::string_view namePrefix, WebReportsObjectList<WebReportsOperator>& rows) {
    std::map<std::int32_t, std::int32_t> computers;
    std::map<std::int32_t, OperatorNameCounts> administrators;
    const property_result_lookup_key administratorsKey{RetrievedPropertySelector("client administrators"), 0,
                                                       kPagePropertyFetch};
    for (WebReportsDataContext::ComputerHandle computer = dataContext.BeginComputers(); !computer.AtEnd(); ++computer) {
        const std::int32_t databaseID = computer.GetDatabaseID();
        const WebReportsDataContext::PropertyResultHandle result =
            dataContext.FindPropertyResult(administratorsKey, databaseID, *computer, kPagePropertyFetch);
        // A computer with a missing or failed result names no administrators, yet it is still
        // counted below, because a master operator administers it all the same.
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
        // An action without an issuer cannot be credited to any operator.
        if (!IsReportableAction(record) || !record.GetSMIMEFields().HasIssuer()) continue;
        // Looking at the first result is enough: an action counts once as soon as it has one
        // result, however many computers reported.
        if (dataContext.BeginActionResults(databaseID, action->first).AtEnd()) continue;
        ++actions[databaseID][record.GetSMIMEFields().GetIssuer()];
    }
    progress.SetPosition(400);
    // An empty set of console users means that the user is not restricted, not that there is
    // nothing to show.
    const bool allOperators =
        user.IsAdmin() || WebReportsConfiguration::Instance().GetAllowAllOperators() || user.GetConsoleUsers().empty();
    for (WebReportsDataContext::UserHandle entry = dataContext.BeginUsers(); !entry.AtEnd(); ++entry) {
        const UserInfo& record = entry->second;
        const std::string& name = record.GetUserName();
        // Case matters here: "b" keeps "bob" and "B" does not. A name shorter than the prefix
        // compares as different, so "bo" is dropped for the prefix "bob".
        if (!namePrefix.empty() && name.compare(0, namePrefix.size(), namePrefix) != 0) continue;
        if (!allOperators && user.GetConsoleUsers().count(name) == 0) continue;
        const std::int32_t databaseID = entry.GetDatabaseID();
        WebReportsOperator row;
        row.record = record;
        row.databaseID = databaseID;
        // A master operator gets all the computers walked in its database, any other operator only
        // those whose property names it. With 12 computers of which 4 name bob, a master's row
        // shows 12 and bob's shows 4.
        row.administrableComputers = record.IsMaster() ? (computers.count(databaseID) != 0 ? computers[databaseID] : 0)
                                                       : CountOf(administrators, databaseID, name);
        row.deployedActions = CountOf(actions, databaseID, name);
        // The masthead comes from the session of the entry's own database, so an operator present
        // in two databases can have different details in its two rows.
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
    // What remains in the parameters becomes the query of the links below, so the report type is
    // removed to keep it out of them.
    parameters.Remove("ReportType");
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PrintHeader(LocalizeText("All Operators"), "", 0,
                kActionFilter | kActionStore | kActionCSV | kActionPrintable | kActionEmail, true);
    WebReportsObjectList<WebReportsOperator> rows;
    CollectOperators(namePrefix, rows);
    progress.SetPosition(500);
    WriteSearchBox(writer, requestParameters, "OperatorNameBegins", LocalizeHtml("Find operators that start with: "),
                   namePrefix);
    const OperatorTable& table = OperatorColumns();
    // Sort parameters name a column by its position in this list, counted from 0: "SortColumn=7-0"
    // sorts first by Administrable Computers, then by Name. Reordering the list changes what
    // existing links sort by.
    const ReportColumnList columns =
        table.Choose({ColumnKind::kName, ColumnKind::kDatabase, ColumnKind::kType, ColumnKind::kCreationTime,
                      ColumnKind::kLastLogin, ColumnKind::kCustomContent, ColumnKind::kEmail,
                      ColumnKind::kAdministrableComputers, ColumnKind::kDeployedActions});
    table.Sort(rows, RowSortContext{dataContext, order, columns});
    progress.SetPosition(600);
    progress.SetRange(600, 950);
    // Works on a copy, so that the login parameters stay out of the links in the cells while the
    // report's own parameters remain complete.
    URLParameters linkParameters = parameters;
    linkParameters.RemoveLoginParameters();
    const ReportTableContext cells{writer, requestParameters, dataContext, linkParameters.ToQueryString(), columns};
    WriteResultTable(writer, {user, requestParameters, page, "", LocalizeText("operator"), LocalizeText("operators")},
                     table, columns, cells, rows, progress);
    writer.EndReportPage();
}

// Has to run before a page asks for either report by name. Each factory call makes a new report
// object for the context it is given, and the integer argument is ignored.
void InstallOperatorReports() {
    InstallReportClass("ReportOperatorList", [](PageContext& context, int) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportOperatorList>(context);
    });
    InstallReportClass("ReportSingleOperator", [](PageContext& context, int) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportSingleOperator>(context);
    });
}
