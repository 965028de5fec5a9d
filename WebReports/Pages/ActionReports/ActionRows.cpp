/*
 * Turns action rows into the table cells, sort comparisons and form controls that the action pages
 * share. WriteActionList chooses columns from the one table ActionColumns builds, sorts the rows,
 * then hands rows and columns to WriteResultTable. A column definition pairs code that writes a
 * cell with code that compares two rows, and where both need a derived value they call the same
 * helper. Source type and state are kept in the row once worked out, so sorting and printing see
 * the same answer. Most cells dereference row.action unchecked, and Sitename also row.context, so
 * rows for the table must carry both.
 */
#include "WebReports/Pages/ActionReports/ActionRows.h"

#include <cstdio>
#include <map>

#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Time/Clock.h"
#include "Store/Action/Action.h"
#include "WebReports/Base/ReportProgress/ProgressRegistry.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Web/Html/PagingControls.h"
#include "WebReports/Web/Html/ReportLinks.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ResultTables.h"
#include "WebReports/Web/ReportCore/RowWriters.h"

namespace {

// Needs nothing but operator<, so it orders Instant values as well as integers. A subtraction
// would wrap for unsigned values: 1 against 2 gives -1 here, not 4294967295.
template <typename T>
int CompareNumbers(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The source Patchel of the row's action as its database names it, and
// whether the user can see that Patchel (the record found).
struct SourceLookup {
    // Site -1 means that no site is known; it stays so until a translation succeeds.
    VNTPatchelID id{-1, -1};
    bool found = false;
    // Means something only when found is true. The default is a real kind, so callers must test
    // found first.
    PatchelKind kind = PatchelKind::Patchel;
};

// Every early return leaves found false, but id may already be filled in: a source whose site is
// known and whose record is not visible comes back with its ID and found false.
SourceLookup LookUpSource(const WebReportsActionWithStatus& row) {
    SourceLookup lookup;
    if (row.action == nullptr || !row.action->HasSourcePatchelID() || row.context == nullptr) return lookup;
    lookup.id = row.context->TranslateIDForDatabase(row.databaseID, *row.action);
    if (lookup.id.Site == -1) return lookup;
    // The handle behaves like a cursor, so AtEnd has to be tested before the record is read
    // through it.
    const WebReportsDataContext::PatchelHandle patchel = row.context->FindPatchel(lookup.id);
    if (patchel.AtEnd()) return lookup;
    lookup.found = true;
    lookup.kind = patchel->GetKind();
    return lookup;
}

// The Sitename column: the display name of the source's site ("<Unknown
// Source>" for a site no database knows); for an action of the action site
// "ActionSite", with its database when the user sees several (when sorting,
// always with its database).
std::string SiteNameText(const WebReportsActionWithStatus& row, bool forSorting) {
    WebReportsDataContext& context = *row.context;
    if (row.action->HasSourcePatchelID()) {
        const VNTPatchelID source = context.TranslateIDForDatabase(row.databaseID, *row.action);
        // A missing site becomes an empty string here so that it shares the fallback below with a
        // site that has no display name. The Patchel record itself is not looked up, so a site
        // name can appear in a row whose Name cell is plain text.
        const std::string site = source.Site == -1 ? std::string() : context.GetPatchelSiteDisplayName(source);
        return site.empty() ? LocalizeText("<Unknown Source>") : site;
    }
    // With a single visible database the suffix would be the same on each such row, so it is left
    // off. With two or more, a row from a database called "Main" reads "ActionSite (Main)".
    if (!forSorting && context.CountVisibleDatabases() < 2) return "ActionSite";
    return "ActionSite (" + context.GetDatabaseName(row.databaseID) + ")";
}

// The Name cell: a link to the source's page when the source is a Patchel,
// task or baseline the user can see, else the name as text.
Html ActionNameCell(const ActionTablePrinter& printer, const WebReportsActionWithStatus& row) {
    WebReportsHTML& writer = printer.writer;
    const std::string& name = row.action->GetName();
    const ActionSourceType type = GetActionSourceType(row);
    // Testing the type first spares custom and unknown sources a lookup. For the others the lookup
    // is made here again, because the row keeps only the type and the link also needs the
    // translated ID.
    if (type == ActionSourceType::Patchel || type == ActionSourceType::Task || type == ActionSourceType::Baseline) {
        const SourceLookup source = LookUpSource(row);
        if (source.found) {
            const std::string site = printer.dataContext.GetPatchelSiteDisplayName(source.id);
            const auto number = static_cast<std::uint32_t>(source.id.ID);
            const HTMLOutputMode mode = writer.GetOutputMode();
            if (type == ActionSourceType::Task) return MakeTaskLink(mode, printer.queryText, site, number, name);
            if (type == ActionSourceType::Baseline)
                return MakeBaselineLink(mode, printer.queryText, site, number, name);
            return MakePatchelLink(mode, printer.queryText, site, number, name);
        }
    }
    // Reached for custom and unknown sources, and whenever the lookup finds no record. The name is
    // free text, so it must be escaped before it goes into the page.
    return writer.Escaped(name);
}

// The start time as the table shows it: to the second, at the server's offset.
std::string ActionStartTimeText(const Action& action) {
    // The round trip through whole seconds drops any fraction. The Start Time column sorts by the
    // unrounded time, so rows that show the same text may still have a definite order.
    ZonedTime time = ZonedTimeFromSeconds(ZonedTimeToSeconds(GetActionStartTime(action)));
    time.ConvertToOffset(GetLocalUTCOffset());
    return FormatDateTimeSeconds(time);
}

std::string ActionDatabase(const ActionTablePrinter& printer, const WebReportsActionWithStatus& row) {
    return printer.dataContext.GetDatabaseName(row.databaseID);
}

}  // namespace

// Works on a const row yet stores its answer there, so later calls return the stored number. An
// action without a source ID, for example, stores 3 (Custom) on the first call and is not examined
// again.
ActionSourceType GetActionSourceType(const WebReportsActionWithStatus& row) {
    if (row.sourceTypeKnown) return static_cast<ActionSourceType>(row.sourceType);
    ActionSourceType type = ActionSourceType::Unknown;
    // A null action fails this test and goes to the else branch, where LookUpSource finds nothing
    // and the type stays Unknown.
    if (row.action != nullptr && !row.action->HasSourcePatchelID()) {
        type = ActionSourceType::Custom;
    } else {
        const SourceLookup source = LookUpSource(row);
        if (source.found) {
            // A source of some other kind matches none of the three tests and stays Unknown, just
            // like a source that was not found.
            if (source.kind == PatchelKind::Patchel) type = ActionSourceType::Patchel;
            if (source.kind == PatchelKind::Task) type = ActionSourceType::Task;
            if (source.kind == PatchelKind::Baseline) type = ActionSourceType::Baseline;
        }
    }
    // Unknown is stored as well, so a failed lookup is not repeated. This matters in sorting,
    // where one row is compared many times.
    row.sourceType = static_cast<std::int32_t>(type);
    row.sourceTypeKnown = true;
    return type;
}

std::string GetActionSourceTypeName(const WebReportsActionWithStatus& row) {
    switch (GetActionSourceType(row)) {
        case ActionSourceType::Patchel: return "Patchel";
        case ActionSourceType::Task: return "Task";
        case ActionSourceType::Custom: return "Custom";
        case ActionSourceType::Baseline: return "Baseline";
        default: return "Unknown";
    }
}

std::string GetActionStateName(const WebReportsActionWithStatus& row) {
    // The clock is read once per row. If the state were worked out anew on each call, an action
    // that expires during a sort could change its place between two comparisons and break the
    // ordering the sort relies on.
    if (!row.stateKnown) {
        row.state =
            row.action == nullptr ? -1 : row.action->GetState(ZonedTime::FromInstant(CurrentReportsInstant(), 0));
        row.stateKnown = true;
    }
    switch (row.state) {
        case ActionState::Open: return "Open";
        case ActionState::Stopped: return "Stopped";
        case ActionState::Expired: return "Expired";
        default: return "Unknown";
    }
}

// With several statuses the answer is whichever one the container holds first, so the Result
// column suits rows that carry a single status.
std::string GetActionFirstStatus(const WebReportsActionWithStatus& row) {
    return row.statusCounts.empty() ? std::string() : row.statusCounts.begin()->first;
}

std::int32_t GetActionStatusCount(const WebReportsActionWithStatus& row, const std::string& status) {
    // Uses find, not operator[], so that asking for an absent status adds no entry to the row. The
    // status must match the stored text exactly.
    const auto found = row.statusCounts.find(status);
    return found == row.statusCounts.end() ? 0 : found->second;
}

// An action without settings gets a default ZonedTime rather than an error, so such actions
// compare as equal when sorted by start time.
ZonedTime GetActionStartTime(const Action& action) {
    const ActionSettings* settings = action.GetSettings();
    return settings == nullptr ? ZonedTime() : settings->GetBaseTime();
}

const ActionTable& ActionColumns() {
    using Row = WebReportsActionWithStatus;
    using Printer = ActionTablePrinter;
    // Built on the first call and shared by all later ones. The functions capture nothing:
    // whatever belongs to one request must reach them through the printer, the row or the sort
    // context.
    static const ActionTable columns({
        {ColumnKind::kActionID, "Action ID", true,
         [](const Printer& p, const Row& row) {
             const std::uint32_t id = row.action->GetID();
             char split[32];
             // The top 8 bits are written as two hex digits and the low 24 bits as a decimal
             // number: ID 16777258 (0x0100002a) becomes "01-42". The longest result,
             // "ff-16777215", is 11 characters and fits the buffer easily.
             std::snprintf(split, sizeof split, "%02x-%u", id >> 24, id & 0xffffffu);
             return MakeActionLink(p.writer.GetOutputMode(), p.queryText, ActionDatabase(p, row), id, split);
         },
         [](const Row& a, const Row& b, const RowSortContext&) {
             // Compares the whole number, not the text shown, so 01-9 comes before 01-10.
             return CompareNumbers(a.action->GetID(), b.action->GetID());
         }},
        {ColumnKind::kName, "Name", true, [](const Printer& p, const Row& row) { return ActionNameCell(p, row); },
         [](const Row& a, const Row& b, const RowSortContext&) {
             return CompareSortValues(a.action->GetName(), b.action->GetName());
         }},
        {ColumnKind::kDatabase, "Database", true,
         [](const Printer& p, const Row& row) { return p.writer.Escaped(ActionDatabase(p, row)); },
         [](const Row& a, const Row& b, const RowSortContext& context) {
             return CompareSortValues(context.dataContext.GetDatabaseName(a.databaseID),
                                      context.dataContext.GetDatabaseName(b.databaseID));
         }},
        {ColumnKind::kActionStatus, "Status", true,
         [](const Printer& p, const Row& row) { return p.writer.Escaped(GetActionStateName(row)); },
         [](const Row& a, const Row& b, const RowSortContext&) {
             return CompareSortValues(GetActionStateName(a), GetActionStateName(b));
         }},
        {ColumnKind::kType, "Source Type", true,
         [](const Printer& p, const Row& row) { return p.writer.Escaped(GetActionSourceTypeName(row)); },
         [](const Row& a, const Row& b, const RowSortContext&) {
             return CompareSortValues(GetActionSourceTypeName(a), GetActionSourceTypeName(b));
         }},
        {ColumnKind::kSiteName, "Sitename", true,
         [](const Printer& p, const Row& row) { return p.writer.Escaped(SiteNameText(row, false)); },
         [](const Row& a, const Row& b, const RowSortContext&) {
             // Passing true keeps the database suffix in the compared text, so rows of the action
             // site are ordered by database among themselves and the visible databases need not be
             // counted for each comparison.
             return CompareSortValues(SiteNameText(a, true), SiteNameText(b, true));
         }},
        {ColumnKind::kReported, "Reported", true,
         [](const Printer&, const Row& row) { return Html::Number(static_cast<std::uint32_t>(row.total)); },
         [](const Row& a, const Row& b, const RowSortContext&) { return CompareNumbers(a.total, b.total); }},
        // One column per status, headed by it.
        {ColumnKind::kStatusCount,
         "",
         true,
         {},
         {},
         [](const Printer&, const Row& row, const ReportColumn& column) {
             // The heading doubles as the lookup key, which is why this kind uses the functions
             // that also receive the column and leaves the two plain ones empty. Under the heading
             // "Fixed", a row with three such results shows 3 and a row with none shows 0.
             return Html::Number(static_cast<std::uint32_t>(GetActionStatusCount(row, column.heading)));
         },
         [](const Row& a, const Row& b, const RowSortContext&, const ReportColumn& column) {
             return CompareNumbers(GetActionStatusCount(a, column.heading), GetActionStatusCount(b, column.heading));
         }},
        {ColumnKind::kOperator, "Operator", true,
         [](const Printer& p, const Row& row) {
             // The issuer is read only after HasIssuer confirms it; the placeholder is plain text
             // because there is no operator to link to.
             if (!row.action->GetSMIMEFields().HasIssuer()) return p.writer.Escaped(LocalizeText("<No Issuer>"));
             const std::string issuer = row.action->GetSMIMEFields().GetIssuer();
             return MakeOperatorLink(p.writer.GetOutputMode(), p.queryText, ActionDatabase(p, row), issuer, issuer);
         },
         [](const Row& a, const Row& b, const RowSortContext&) {
             const bool hasA = a.action->GetSMIMEFields().HasIssuer();
             const bool hasB = b.action->GetSMIMEFields().HasIssuer();
             // Rows without an issuer compare lower than rows with one, and as equal to each
             // other. If only b has an issuer the result is -1. GetIssuer is thus reached only
             // when both have one.
             if (!hasA || !hasB) return hasA == hasB ? 0 : (hasA ? 1 : -1);
             return CompareSortValues(a.action->GetSMIMEFields().GetIssuer(), b.action->GetSMIMEFields().GetIssuer());
         }},
        {ColumnKind::kStartTime, "Start Time", true,
         [](const Printer& p, const Row& row) { return p.writer.Escaped(ActionStartTimeText(*row.action)); },
         [](const Row& a, const Row& b, const RowSortContext&) {
             // Comparing instants orders the rows by the actual moment, even where times carry
             // different offsets: 10:00 at +02:00 comes before 09:00 at +00:00.
             return CompareNumbers(Instant::FromZonedTime(GetActionStartTime(*a.action)),
                                   Instant::FromZonedTime(GetActionStartTime(*b.action)));
         }},
        // Headed "Result": the pages give each row the one result status a
        // computer reported for the action (the single computer page).
        {ColumnKind::kSourceName, "Result", true,
         [](const Printer& p, const Row& row) { return p.writer.Escaped(GetActionFirstStatus(row)); },
         [](const Row& a, const Row& b, const RowSortContext&) {
             return CompareSortValues(GetActionFirstStatus(a), GetActionFirstStatus(b));
         }},
    });
    return columns;
}

int CompareRowsByColumn(const WebReportsActionWithStatus& a, const WebReportsActionWithStatus& b,
                        const RowSortContext& context, const ReportColumn& column) {
    return ActionColumns().CompareRows(a, b, context, column);
}

// Sorts the caller's list in place, so the rows are in a new order when this returns. The column
// list has to be complete first, since the sort, the printer and the table writer all use it.
void WriteActionList(const ActionListRequest& request, WebReportsObjectList<WebReportsActionWithStatus>& rows,
                     std::int32_t page, ReportProgress& progress) {
    const ActionTable& table = ActionColumns();
    ReportColumnList columns =
        table.Choose({ColumnKind::kActionID, ColumnKind::kName, ColumnKind::kDatabase, ColumnKind::kActionStatus});
    if (request.sourceColumns) {
        table.Add(columns, ColumnKind::kType);
        table.Add(columns, ColumnKind::kSiteName);
    }
    table.Add(columns, ColumnKind::kReported);
    // The statuses are read from the request parameters, not the report parameters, from which the
    // summary page has already removed them. Values "Fixed" and "Failed" give two count columns
    // between "Reported" and "Operator".
    if (request.requestParameters.HasParameter("ActionColumn"))
        for (const std::string& status : request.requestParameters.GetParameter("ActionColumn").GetValues())
            table.Add(columns, ColumnKind::kStatusCount, status);
    table.Add(columns, ColumnKind::kOperator);
    table.Add(columns, ColumnKind::kStartTime);

    // Has to precede the writing: only one result page is shown, and which rows belong to it
    // depends on the order of the whole list.
    table.Sort(rows, RowSortContext{request.dataContext, request.order, columns});
    // The query text is built once here and reused by each link. The other members are references,
    // so columns and the request must outlive the printer.
    const ActionTablePrinter printer{request.writer,
                                     request.requestParameters,
                                     request.dataContext,
                                     request.reportParameters.ToQueryString(),
                                     columns,
                                     request.user};
    WriteResultTable(request.writer,
                     {request.user, request.requestParameters, page, request.prefix, LocalizeText("action"),
                      LocalizeText("actions")},
                     table, columns, printer, rows, progress);
}

void WriteOperatorChoice(WebReportsHTML& writer, const std::set<std::string>& chosen,
                         const std::vector<std::string>& operators) {
    writer.StartSelect("ActionUser", 10, true, {}, {});
    // The padded string, 53 characters long, is itself the text given to LocalizeText, so changing
    // the number of spaces changes the text that is looked up.
    const std::string all = "ALL" + std::string(50, ' ');
    writer.WriteOption(LocalizeText(all.c_str()), "", chosen.empty() || chosen.count("") != 0);
    for (const std::string& name : operators) {
        // An empty name would give an option with the same value as "ALL", and the two could not
        // be told apart once submitted.
        if (name.empty()) continue;
        writer.WriteOption(name, name, chosen.count(name) != 0);
    }
    writer.EndSelect();
}

void WriteStatusColumnChoice(WebReportsHTML& writer, const std::set<std::string>& chosen,
                             const std::set<std::string>& statuses) {
    // The set yields each status once and in sorted order. A chosen status that is not among them
    // gets no checkbox. All boxes share one parameter name, so the submitted form carries one
    // value per ticked box.
    for (const std::string& status : statuses) {
        writer.WriteCheckbox(status, "ActionColumn", status, {}, chosen.count(status) != 0);
        writer.WriteLineBreak();
    }
}

bool IsReportableAction(const Action& action) {
    const std::int32_t kind = action.GetKind();
    // This is a list of exclusions: a kind not named here counts as reportable, so a newly added
    // kind will show in the reports unless it is added.
    return kind != ActionKind::GroupStart && kind != ActionKind::GroupEnd && kind != ActionKind::ComputerGroup &&
           kind != ActionKind::ManagementRights;
}
