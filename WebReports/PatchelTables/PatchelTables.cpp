/*
 * Sorts and prints the component, comment and visibility tables of the Patchel pages, and builds
 * or narrows sets of Patchel IDs. The two paged tables take the same path: choose the columns,
 * sort, write the header, walk the rows with a pager, close the table and write the paging. The
 * component table steps its pager itself, while the comment table leaves that to a
 * ResultTableWriter because its rows come in groups. The set functions build a new set and swap it
 * in.
 */
#include "WebReports/PatchelTables/PatchelTables.h"

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Context/WebReportsDataContext.h"
#include "WebReports/Html/PagingControls.h"
#include "WebReports/Html/ResultPager.h"
#include "WebReports/Html/WebReportsHTML.h"
#include "WebReports/ReportCore/ProgressRegistry.h"
#include "WebReports/Request/ObjectIdentifiers.h"
#include "WebReports/Request/URLParameters.h"
#include "WebReports/Users/WebReportsUser.h"

namespace {

// Compares instead of subtracting, so unsigned or far-apart values cannot wrap: 3 against 5 gives
// -1, 5 against 3 gives 1, and equal values give 0.
template <typename T>
int CompareComponentNumbers(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

std::string LinkQueryOf(const URLParameters& parameters) {
    // Works on a copy, so the caller's parameters keep their login while the query text for the
    // object links goes without it.
    URLParameters links = parameters;
    links.RemoveLoginParameters();
    return links.ToQueryString();
}

}  // namespace

int CompareRowsByColumn(const ComponentRow& a, const ComponentRow& b, const RowSortContext&,
                        const ReportColumn& column) {
    switch (column.kind) {
        case ColumnKind::kNumber: return CompareComponentNumbers(a.number, b.number);
        case ColumnKind::kName: return CompareSortValues(a.name, b.name);
        case ColumnKind::kAffected: return CompareComponentNumbers(a.applicable, b.applicable);
        // A sortable column added to PrintComponentApplicabilityTable needs a case above, since a
        // kind without one ends here with the exception.
        default: throw UnknownColumnException();
    }
}

void PrintComponentApplicabilityTable(const PatchelPageTable& table, const ColumnSortOrder& order,
                                      WebReportsObjectList<ComponentRow>& list, ResultPager& pager,
                                      ReportProgress& progress, std::string_view prefix) {
    ReportColumnList columns;
    columns.Add(ColumnKind::kNumber, LocalizeText("Number"), true);
    columns.Add(ColumnKind::kName, LocalizeText("Component Name"), true);
    columns.Add(ColumnKind::kAffected, LocalizeText("Applicable Computer Count"), true);
    // Has to come before the row loop: rows are taken by position, so the pager cuts its page out
    // of the sorted order.
    list.Sort(RowSortContext{table.dataContext, order, columns});
    PrintListTableHeader(table.writer, table.user, columns, pager, table.requestParameters, prefix,
                         LocalizeText("component"), LocalizeText("components"));
    // Holds a reference to columns, which must therefore outlive it. The link query is made once
    // from the report's parameters, while headings and paging use those of the request.
    const ReportTableContext rows{table.writer, table.requestParameters, table.dataContext,
                                  LinkQueryOf(table.reportParameters), columns};
    progress.Start(static_cast<std::uint32_t>(list.Size()));
    // Visits rows outside the page too, because both the progress and the pager count them. With
    // 120 rows and a page that shows rows 51 to 100, 120 steps are taken and 50 rows printed.
    for (std::size_t i = 0; i < list.Size(); ++i) {
        progress.Step();
        if (pager.IsCurrentRowOnPage()) {
            table.writer.StartStripedRow("");
            PrintComponentRow(rows, list.At(i));
            table.writer.EndRow();
        }
        pager.NextRow();
    }
    table.writer.EndTable();
    WritePagingControls(table.writer, table.requestParameters, pager, prefix);
}

void PrintCommentTable(const PatchelPageTable& table, std::int32_t totalComments, std::int32_t requestedPage,
                       const ColumnSortOrder& order, CommentListsByDatabase& comments) {
    WebReportsHTML& writer = table.writer;
    const ReportColumnList columns = CommentTableColumns();
    const ResultTableOptions options{table.user, table.requestParameters, requestedPage,
                                     "Comment",  LocalizeText("comment"), LocalizeText("comments")};
    // This constructor takes a total instead of a row list, so only WriteGroupRows may write rows;
    // WriteRows would read a list that was not given. The total has to cover the comments of all
    // databases, as the pager is set up before the first group is seen.
    ResultTableWriter<Comment, CommentCells> list(writer, options, CommentColumns(), columns, totalComments);
    list.WriteHead();
    const ReportTableContext rows{writer, table.requestParameters, table.dataContext,
                                  LinkQueryOf(table.reportParameters), columns};
    // The comments of each database after a row that names it.
    for (auto& [databaseID, group] : comments) {
        // Sorts within one database only; the groups keep the order of the container.
        CommentColumns().Sort(group, RowSortContext{table.dataContext, order, columns});
        const std::string databaseName = table.dataContext.GetDatabaseName(databaseID);
        writer.StartRow("");
        writer.WriteCell(writer.ApplyFontStyle(writer.EscapeText("Database: " + databaseName), 4), "colspan=3");
        writer.EndRow();
        // The pager runs on from group to group: after a first database with 3 comments, the first
        // comment of the second counts as row 4.
        list.WriteGroupRows(group, CommentCells{rows, databaseName});
    }
    writer.EndTable();
    list.WritePaging();
}

void PrintPatchelVisibilityTable(WebReportsHTML& writer, WebReportsDataContext& context,
                                 const std::map<std::int32_t, bool>& visibility) {
    writer.StartStripedTable("width=\"100%\"", "", "");
    writer.StartRow("");
    writer.WriteCell(writer.ApplyFontStyle(writer.EscapeText(LocalizeText("Database")), 1 | 4), "");
    writer.WriteCell(writer.ApplyFontStyle(writer.EscapeText(LocalizeText("Visibility")), 1 | 4), "");
    writer.EndRow();
    // The map yields the databases by ascending ID, not by name.
    for (const auto& [databaseID, visible] : visibility) {
        writer.StartStripedRow("");
        writer.WriteStripedCell(writer.EscapeText(context.GetDatabaseName(databaseID)), "");
        writer.WriteStripedCell(writer.EscapeText(LocalizeText(visible ? "visible" : "not visible")), "");
        writer.EndRow();
    }
    writer.EndTable();
}

// Adds to what choices already holds. The identifier joins the site's display name with the object
// ID, and the Patchel's name is the text that goes with it.
void GroupPatchelsBySite(const VNTPatchelIDSet& patchels, WebReportsDataContext& context, PatchelChoiceMap& choices) {
    for (const VNTPatchelID& id : patchels) {
        const std::string identifier =
            MakeObjectIdentifier(context.GetSiteDisplayName(id.Site), static_cast<std::uint32_t>(id.ID));
        choices.Add(context.GetPatchelSiteDisplayName(id), identifier, context.GetPatchelName(id));
    }
}

// Being a key in either map is enough, even with a count of 0, unlike in MakePatchelSetFromCounts.
void KeepPatchelsInEitherMap(VNTPatchelIDSet& patchels, const PatchelCountMap& first, const PatchelCountMap& second) {
    VNTPatchelIDSet kept;
    for (const VNTPatchelID& id : patchels)
        if (first.count(id) != 0 || second.count(id) != 0) kept.insert(id);
    patchels.swap(kept);
}

// Replaces the former content of the set. Counts of 3 for one ID and 0 for another leave only the
// first.
void MakePatchelSetFromCounts(VNTPatchelIDSet& patchels, const PatchelCountMap& counts) {
    VNTPatchelIDSet made;
    for (const auto& [id, count] : counts)
        if (count > 0) made.insert(id);
    patchels.swap(made);
}
