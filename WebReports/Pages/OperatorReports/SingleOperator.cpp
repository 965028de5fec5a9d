/*
 * Produces the page about a single operator: its details, then its computers, actions, custom
 * content and comments, each in a folding section. PrintReport reads the parameters, resolves the
 * operator and stops after the head when there is none. Otherwise it gathers the data of all
 * sections before it writes the first of them. The collecting methods walk the stores and keep
 * what belongs to the given database and operator name, compared without ASCII case. The writing
 * methods sort and page each section by parameters with the section's own prefix, so that one
 * section can be turned or sorted while the others stay put.
 */
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Time/Clock.h"
#include "Store/Action/Action.h"
#include "Store/Analysis/AnalysisStore.h"
#include "Store/Patchel/VNTPatchel.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Data/StoreWalks/AnalysisCursors.h"
#include "WebReports/Data/StoreWalks/ComputerLookups.h"
#include "WebReports/Data/StoreWalks/RecordCursors.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/ActionReports/ActionRows.h"
#include "WebReports/Pages/OperatorReports/OperatorReports.h"
#include "WebReports/Pages/PatchelTables/PatchelList.h"
#include "WebReports/Pages/PropertyValues/PropertyValues.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/PagingControls.h"
#include "WebReports/Web/Html/ReportLinks.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/ToggleHeadings.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ResultTables.h"
#include "WebReports/Web/ReportCore/RowWriters.h"

namespace {

// The conversion changes its object in place, so it works on a copy and leaves the record's time
// at its own offset.
std::string LongLocalTime(const ZonedTime& time) {
    ZonedTime local = time;
    local.ConvertToOffset(GetLocalUTCOffset());
    return FormatLongDateTime(local);
}

// Two names are the same operator when they differ at most in ASCII case, as with "BOB" and "bob".
bool SameOperator(const std::string& a, const std::string& b) {
    return CompareIgnoringCase(ConstData(a), ConstData(b)) == 0;
}

// Leaves the div open: the caller writes the section's content and must then call EndDiv, or the
// next section ends up inside this one. The heading and the div get the same ID, which is how the
// heading finds what to fold.
void StartOperatorSection(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const WebReportsUser& user,
                          const char* title, const char* divID, const char* imageID) {
    WriteToggleHeading3(writer, scripts, user, writer.Escaped(LocalizeText(title)), divID, imageID);
    writer.StartDiv(HtmlAttributes::Value("id", divID));
}

}  // namespace

// Returns the first user record of that database and name. When there is none it returns false and
// leaves both output arguments untouched.
bool ReportSingleOperator::FindOperator(std::int32_t databaseID, const std::string& userName, UserInfo& record,
                                        OperatorDetails& details) {
    for (WebReportsDataContext::UserHandle entry = dataContext.BeginUsers(); !entry.AtEnd(); ++entry) {
        if (entry.GetDatabaseID() != databaseID ||
            !EqualsIgnoringCase(ConstData(entry->second.GetUserName()), ConstData(userName)))
            continue;
        record = entry->second;
        // The details depend on the session of the matching entry, so they are fetched here while
        // the walk still stands on it. An operator the masthead does not list keeps the default
        // details.
        if (const std::optional<OperatorDetails> found = FindOperatorDetails(entry.GetSession(), record.GetUserName()))
            details = *found;
        return true;
    }
    return false;
}

// The values are handed over as unescaped text. A login time is formatted only if the operator has
// logged in; otherwise the placeholder takes its place.
void ReportSingleOperator::PrintOperatorDetails(const UserInfo& record, const OperatorDetails& details) {
    writer.WriteLabelValueTable(
        {{"Name:", record.GetUserName()},
         {"Type:", record.IsMaster() ? "Master Operator" : "Operator"},
         {"Creation Time:", LongLocalTime(record.GetCreationTime())},
         {"Last Login Time:", record.HasLoggedIn() ? LongLocalTime(record.GetLastLoginTime()) : std::string("<none>")},
         {"Custom Content:", details.customContent ? "Enabled" : "Disabled"},
         {"Email:", details.email}});
}

// Adds one row for each computer of the database that the operator administers: all of them for a
// master operator, otherwise those whose "client administrators" property names it. The property
// is looked up with the same key as in the operator list, which keeps the two pages on the same
// data.
void ReportSingleOperator::CollectAdministrableComputers(std::int32_t databaseID, const UserInfo& record,
                                                         const std::string& userName, ComputerRowList& rows) {
    progress.Start(static_cast<std::uint32_t>(dataContext.CountVisibleComputers()));
    const property_result_lookup_key key{RetrievedPropertySelector("client administrators"), 0, kPagePropertyFetch};
    ComputerLookups lookups(dataContext);
    for (WebReportsDataContext::ComputerHandle computer = dataContext.BeginComputers(); !computer.AtEnd(); ++computer) {
        // Steps before the database is checked, because the total given to Start covers the
        // visible computers of all databases. Stepping only for matching ones would leave the
        // progress short of its end.
        progress.Step();
        if (computer.GetDatabaseID() != databaseID) continue;
        bool administers = record.IsMaster();
        // A master operator needs no property lookup at all, so its computers skip this block.
        if (!administers) {
            const WebReportsDataContext::PropertyResultHandle result =
                dataContext.FindPropertyResult(key, databaseID, *computer, kPagePropertyFetch);
            if (!result.AtEnd() && result->second && !result->second->IsFailure())
                for (std::size_t i = 0; i < result->second->GetValueCount() && !administers; ++i)
                    administers = EqualsIgnoringCase(ConstData(result->second->GetValue(i)), ConstData(userName));
        }
        if (administers) AddComputerRow(lookups, databaseID, *computer, "", rows);
    }
}

void ReportSingleOperator::CollectDeployedActions(std::int32_t databaseID, const std::string& userName,
                                                  WebReportsObjectList<WebReportsActionWithStatus>& rows) {
    for (WebReportsDataContext::ActionHandle action = dataContext.BeginActions(); !action.AtEnd(); ++action) {
        if (action.GetDatabaseID() != databaseID) continue;
        const Action& record = *action->second;
        // HasIssuer is tested before the issuer is read, and actions without one belong to
        // nobody's list.
        if (!IsReportableAction(record) || !record.GetSMIMEFields().HasIssuer() ||
            !SameOperator(record.GetSMIMEFields().GetIssuer(), userName))
            continue;
        WebReportsActionWithStatus row;
        // The row points at the store's action and at this report's data context instead of
        // copying them, so it must not be used after they are gone.
        row.action = &record;
        row.databaseID = databaseID;
        row.context = &dataContext;
        // The row is passed in with its action, database and context already set, and it is listed
        // only if the summary reports success.
        if (dataContext.SummarizeActionResults(databaseID, action->first, record, row)) rows.Add(row);
    }
}

void ReportSingleOperator::CollectCustomContent(std::int32_t databaseID, const std::string& userName,
                                                VNTPatchelIDSet& patchels, VNTPatchelIDSet& tasks) {
    for (WebReportsDataContext::PatchelHandle patchel = dataContext.BeginPatchels(); !patchel.AtEnd(); ++patchel) {
        if (patchel.GetDatabaseID() != databaseID) {
            // Passes over another database's items together instead of testing them one by one.
            // The continue still runs the loop's own increment afterwards.
            patchel.SkipDatabase();
            continue;
        }
        const SMIMEFields& issuing = patchel->GetSMIMEFields();
        if (!issuing.HasIssuer() || !SameOperator(issuing.GetIssuer(), userName)) continue;
        // Only these two kinds have a section on the page. An analysis, a computer group or a
        // baseline issued by the operator is left out.
        if (patchel->GetKind() == PatchelKind::Patchel) patchels.insert(patchel->GetPatchelID());
        if (patchel->GetKind() == PatchelKind::Task) tasks.insert(patchel->GetPatchelID());
    }
}

void ReportSingleOperator::CollectComments(std::int32_t databaseID, const std::string& userName,
                                           WebReportsObjectList<WebReportsComment>& comments) {
    // The row comes in by value as a template holding the subject that all comments of the map
    // share. Only its comment is replaced from one to the next, and each Add receives the row in
    // its current state.
    const auto take = [&](const CommentsByRow& map, WebReportsComment row) {
        for (const auto& [number, comment] : map) {
            // Deleted comments remain in the map with a flag, so they have to be filtered out
            // here.
            if (comment.IsDeleted || !EqualsIgnoringCase(ConstData(comment.UserName), ConstData(userName))) continue;
            row.comment = comment;
            comments.Add(row);
        }
    };
    for (WebReportsDataContext::ComputerCommentHandle item = dataContext.BeginComputerComments(); !item.AtEnd(); ++item)
        if (item.GetDatabaseID() == databaseID)
            take(item->second, WebReportsComment{{}, databaseID, 3, item->first, 0, {-1, -1}});
    for (WebReportsDataContext::ActionCommentHandle item = dataContext.BeginActionComments(); !item.AtEnd(); ++item)
        if (item.GetDatabaseID() == databaseID)
            take(item->second, WebReportsComment{{}, databaseID, 1, 0, item->first, {-1, -1}});
    for (WebReportsDataContext::PatchelCommentHandle item = dataContext.BeginPatchelComments(); !item.AtEnd(); ++item) {
        if (item.GetDatabaseID() != databaseID) continue;
        // Stays 0 when the item is no longer found or is a baseline. Such a comment is still
        // added, so it takes part in the number of comments found.
        std::int32_t kind = 0;
        {
            // The inner block ends the life of the lookup handle before the comments are taken, so
            // it is held no longer than it takes to read the kind.
            const WebReportsDataContext::PatchelHandle found =
                dataContext.FindPatchelInDatabase(item->first, databaseID);
            if (!found.AtEnd()) {
                switch (found->GetKind()) {
                    case PatchelKind::Patchel: kind = 4; break;
                    case PatchelKind::Task: kind = 5; break;
                    case PatchelKind::Analysis: kind = 2; break;
                    case PatchelKind::ComputerGroup: kind = 6; break;
                    case PatchelKind::Baseline: break;
                }
            }
        }
        take(item->second, WebReportsComment{{}, databaseID, kind, 0, 0, item->first});
    }
}

void ReportSingleOperator::PrintReport() {
    // Each section has its own prefix, and the computers use none: "CommentSortColumn" and
    // "CommentResultPage" act on the comments alone.
    ColumnSortOrder computerOrder(parameters, "");
    ColumnSortOrder actionOrder(parameters, "Action");
    ColumnSortOrder patchelOrder(parameters, "Patchel");
    ColumnSortOrder taskOrder(parameters, "Task");
    ColumnSortOrder commentOrder(parameters, "Comment");
    const std::int32_t computerPage = parameters.TakeIntOrDefault("ResultPage", 0);
    const std::int32_t actionPage = parameters.TakeIntOrDefault("ActionResultPage", 0);
    const std::int32_t patchelPage = parameters.TakeIntOrDefault("PatchelResultPage", 0);
    const std::int32_t taskPage = parameters.TakeIntOrDefault("TaskResultPage", 0);
    const std::int32_t commentPage = parameters.TakeIntOrDefault("CommentResultPage", 0);
    std::string databaseName;
    std::string userName;
    // Splits at the last slash, since a database name may contain one and an operator name may
    // not: "Main/x/admin" is operator "admin" of database "Main/x". A missing parameter or a value
    // without a slash throws, and this happens before any output is written.
    SplitObjectIdentifier(parameters.TakeValue("OperatorID"), databaseName, userName, false);
    const std::int32_t databaseID = dataContext.GetDatabaseID(databaseName);
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    UserInfo record;
    OperatorDetails details;
    // A database name that is not known needs no check of its own: no user record matches it, and
    // the page ends with the same notice as for an unknown operator.
    const bool found = FindOperator(databaseID, userName, record, details);
    // From here on the stored spelling is used. A request for "Main/BOB" shows "bob" in the title
    // and also shares the kept computer rows with "Main/bob", because the name is part of their
    // key.
    if (found) userName = record.GetUserName();
    // WriteHead has already written the notice and ended the page, so nothing may follow.
    if (!WriteHead(found, userName)) return;
    progress.SetRange(10, 100);
    // The computers the operator may administer, kept between requests
    // while the sessions' data stays the same.
    const ComputerTableRequest computerTable{writer,      requestParameters, parameters,    user,
                                             dataContext, computerPage,      computerOrder, progress};
    // The key holds both the database's ID and the operator's name, as the same name in another
    // database administers other computers.
    ComputerTableRows computers = CollectComputerTableRows(
        computerTable, "OperatorComputers/" + std::to_string(databaseID) + "/" + userName,
        [&](ComputerRowList& rows) { CollectAdministrableComputers(databaseID, record, userName, rows); });
    OperatorSectionData data;
    CollectSectionData(databaseID, userName, data);
    PrintOperatorDetails(record, details);
    progress.SetRange(600, 700);

    // This copy without login parameters supplies the query for the links of the custom content
    // and the comments.
    URLParameters linkParameters = parameters;
    linkParameters.RemoveLoginParameters();
    const std::string query = linkParameters.ToQueryString();
    StartOperatorSection(writer, scripts, user, "Administrable Computers", "ACDiv", "ACImg");
    PrintComputerTable(computerTable, computers);
    writer.EndDiv();
    progress.SetRange(700, 750);
    WriteDeployedActions(data.actions, actionOrder, actionPage);
    progress.SetPosition(750);
    // Each section gets its own slice of the progress scale, here 750 to 800, so that its inner
    // steps do not run past the start of the next one.
    progress.SetRange(750, 800);
    // The prefix "Patchel" has to agree with the one given to patchelOrder and with
    // "PatchelResultPage" above; otherwise the table's sort and page links would set parameters
    // that this method does not read.
    WriteContentSection({"Custom Patchels", "CPDiv", "CPImg", "Patchel", "Patchel", "Patchels"}, data.patchels,
                        patchelOrder, patchelPage, kPatchelListKindPatchel, data.counts, query);
    progress.SetPosition(800);
    progress.SetRange(800, 900);
    WriteContentSection({"Custom Tasks", "CTDiv", "CTImg", "Task", "Task", "Tasks"}, data.tasks, taskOrder, taskPage,
                        kPatchelListKindTask, data.counts, query);
    progress.SetPosition(900);
    progress.SetRange(900, 990);
    WriteComments(data.comments, commentOrder, commentPage, query);
    writer.EndReportPage();
}

// Writes the header in both cases, with a general title if the operator was not found. On false
// the page is complete and the caller must return.
bool ReportSingleOperator::WriteHead(bool found, const std::string& userName) {
    // The frame escapes the title.
    PrintHeader(found && !userName.empty() ? LocalizeTextWithArgument("Operator \"{x}\"", userName)
                                           : LocalizeText("Single Operator"),
                "", 0, kActionFilter | kActionStore | kActionCSV | kActionPrintable | kActionEmail, true);
    if (found) return true;
    // The name is the request's own text at this point, so it is escaped: "<nobody>" appears as
    // "&lt;nobody&gt;".
    writer.WriteText(writer.Escaped(LocalizeTextWithArgument("Operator \"{x}\" not found.", userName)));
    writer.EndReportPage();
    return false;
}

void ReportSingleOperator::CollectSectionData(std::int32_t databaseID, const std::string& userName,
                                              OperatorSectionData& data) {
    CollectDeployedActions(databaseID, userName, data.actions);
    progress.SetPosition(200);
    CollectCustomContent(databaseID, userName, data.patchels, data.tasks);
    progress.SetPosition(300);
    CollectComments(databaseID, userName, data.comments);
    progress.SetPosition(400);
    // Joins both sets so that the counts are computed in one pass for the two content sections,
    // which later read them from the same maps.
    VNTPatchelIDSet content = data.patchels;
    content.insert(data.tasks.begin(), data.tasks.end());
    progress.SetRange(400, 500);
    dataContext.GetPatchelComputerCounts(content, data.counts.affected, data.counts.remediated, progress);
    dataContext.CountPatchelActions(content, data.counts.deployedActions);
    progress.SetPosition(600);
}

void ReportSingleOperator::WriteDeployedActions(WebReportsObjectList<WebReportsActionWithStatus>& actions,
                                                const ColumnSortOrder& order, std::int32_t page) {
    StartOperatorSection(writer, scripts, user, "Deployed Actions", "DADiv", "DAImg");
    // The status columns shown unless the request chose its own.
    URLParameters withColumns = requestParameters;
    // The defaults go into a copy, so the request's parameters stay as they came for the sections
    // written afterwards.
    if (!withColumns.HasParameter("ActionColumn")) {
        URLParameter statusColumns("ActionColumn");
        statusColumns.AddValue("Fixed");
        statusColumns.AddValue("Failed");
        withColumns.AddParameter(statusColumns);
    }
    WriteActionList(ActionListRequest{writer, dataContext, withColumns, user, parameters, order, "Action", true},
                    actions, page, progress);
    writer.EndDiv();
}

void ReportSingleOperator::WriteContentSection(const ContentSection& section, const VNTPatchelIDSet& set,
                                               const ColumnSortOrder& order, std::int32_t page, std::int32_t kind,
                                               const PatchelCountMaps& counts, const std::string& query) {
    WebReportsObjectList<VNTPatchelID> list;
    ReportColumnList columns;
    // Fills both the list and the columns, so it has to run before the row context below is built
    // from those columns.
    PreparePatchelList(dataContext, set, user, order, counts, list, columns, kind);
    StartOperatorSection(writer, scripts, user, section.title, section.divID, section.imageID);
    const PatchelRowContext context{ReportTableContext{writer, requestParameters, dataContext, query, columns}, user,
                                    counts};
    WritePatchelListTable(context, page, list, progress, section.prefix, LocalizeText(section.singular),
                          LocalizeText(section.plural));
    writer.EndDiv();
}

void ReportSingleOperator::WriteComments(WebReportsObjectList<WebReportsComment>& comments,
                                         const ColumnSortOrder& order, std::int32_t page, const std::string& query) {
    const CommentListTable& table = OperatorCommentColumns();
    // Two column kinds are used for other content here: kNextTimeOrDate holds the comment's time
    // and kPercentageOrProperty its text. Sort parameters count positions in this list, so
    // "CommentSortColumn=0-1" sorts by type and then by name.
    const ReportColumnList columns = table.Choose({ColumnKind::kType, ColumnKind::kName, ColumnKind::kDatabase,
                                                   ColumnKind::kNextTimeOrDate, ColumnKind::kPercentageOrProperty});
    // Sorts the caller's list in place before the table cuts out the requested page; sorting
    // afterwards would order only the rows of that page.
    table.Sort(comments, RowSortContext{dataContext, order, columns});
    StartOperatorSection(writer, scripts, user, "Comments", "CMDiv", "CMImg");
    WriteResultTable(
        writer, {user, requestParameters, page, "Comment", LocalizeText("comment"), LocalizeText("comments")}, table,
        columns, ReportTableContext{writer, requestParameters, dataContext, query, columns}, comments, progress);
    writer.EndDiv();
}
