/*
 * Writes the component, comment and visibility tables of the Patchel pages and holds small helpers
 * that regroup or filter sets of Patchels. The component and comment tables sort the caller's
 * lists in place before writing their rows, and both take their link query from LinkQueryOf. The
 * set helpers work on identities alone and replace the set they are given.
 */
#include "WebReports/Pages/PatchelTables/PatchelTables.h"

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/ReportProgress/ProgressRegistry.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/PagingControls.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

// Works on a copy, so the page's own parameters keep their login values while the links written
// into the table go without them.
std::string LinkQueryOf(const URLParameters& parameters) {
    URLParameters links = parameters;
    links.RemoveLoginParameters();
    return links.ToQueryString();
}

}  // namespace

int CompareRowsByColumn(const ComponentRow& a, const ComponentRow& b, const RowSortContext& context,
                        const ReportColumn& column) {
    return ComponentColumns().CompareRows(a, b, context, column);
}

void PrintComponentApplicabilityTable(const PatchelPageTable& table, const ColumnSortOrder& order,
                                      WebReportsObjectList<ComponentRow>& list, std::int32_t page,
                                      ReportProgress& progress, std::string_view prefix) {
    const ComponentTable& columnTable = ComponentColumns();
    const ReportColumnList columns =
        columnTable.Choose({ColumnKind::kNumber, ColumnKind::kName, ColumnKind::kAffected});
    // Sorting has to come before the table is written, because the page shown is a slice of the
    // sorted list. No extras are passed, as a ComponentRow is compared directly.
    columnTable.Sort(list, RowSortContext{table.dataContext, order, columns});
    const ReportTableContext rows{table.writer, table.requestParameters, table.dataContext,
                                  LinkQueryOf(table.reportParameters), columns};
    WriteResultTable(
        table.writer,
        {table.user, table.requestParameters, page, prefix, LocalizeText("component"), LocalizeText("components")},
        columnTable, columns, rows, list, progress);
}

// The total is passed in because the head is written before any group is walked. The groups come
// in ascending database ID, the order of the map.
void PrintCommentTable(const PatchelPageTable& table, std::int32_t totalComments, std::int32_t requestedPage,
                       const ColumnSortOrder& order, CommentListsByDatabase& comments) {
    WebReportsHTML& writer = table.writer;
    const ReportColumnList columns = CommentTableColumns();
    const ResultTableOptions options{table.user, table.requestParameters, requestedPage,
                                     "Comment",  LocalizeText("comment"), LocalizeText("comments")};
    // One writer serves all the groups, so the result count, the page and the paging controls
    // cover the comments of all databases together.
    ResultTableWriter<Comment, CommentCells> list(writer, options, CommentColumns(), columns, totalComments);
    list.WriteHead();
    const ReportTableContext rows{writer, table.requestParameters, table.dataContext,
                                  LinkQueryOf(table.reportParameters), columns};
    // The comments of each database after a row that names it.
    for (auto& [databaseID, group] : comments) {
        // Each group is sorted by itself, so a sort never moves a comment out from under its
        // database's row.
        CommentColumns().Sort(group, RowSortContext{table.dataContext, order, columns});
        const std::string databaseName = table.dataContext.GetDatabaseName(databaseID);
        writer.StartRow("");
        writer.WriteCell(writer.ApplyFontStyle(writer.Escaped("Database: " + databaseName), 4), "colspan=3");
        writer.EndRow();
        list.WriteGroupRows(group, CommentCells{rows, databaseName});
    }
    writer.EndTable();
    // The paging controls go below the table, so the table has to be ended first.
    list.WritePaging();
}

void PrintPatchelVisibilityTable(WebReportsHTML& writer, WebReportsDataContext& context,
                                 const std::map<std::int32_t, bool>& visibility) {
    writer.StartStripedTable("width=\"100%\"", "", "");
    writer.StartRow("");
    writer.WriteCell(writer.ApplyFontStyle(writer.Escaped(LocalizeText("Database")), 1 | 4), "");
    writer.WriteCell(writer.ApplyFontStyle(writer.Escaped(LocalizeText("Visibility")), 1 | 4), "");
    writer.EndRow();
    for (const auto& [databaseID, visible] : visibility) {
        writer.StartStripedRow("");
        writer.WriteStripedCell(writer.Escaped(context.GetDatabaseName(databaseID)), "");
        writer.WriteStripedCell(writer.Escaped(LocalizeText(visible ? "visible" : "not visible")), "");
        writer.EndRow();
    }
    writer.EndTable();
}

void GroupPatchelsBySite(const VNTPatchelIDSet& patchels, WebReportsDataContext& context, PatchelChoiceMap& choices) {
    for (const VNTPatchelID& id : patchels) {
        // The identifier uses the display name of the site behind the ID, while the group below
        // uses the site name of the Patchel itself; the two can differ.
        const std::string identifier =
            MakeObjectIdentifier(context.GetSiteDisplayName(id.Site), static_cast<std::uint32_t>(id.ID));
        choices.Add(context.GetPatchelSiteDisplayName(id), identifier, context.GetPatchelName(id));
    }
}

// Being in a map is enough here, even with a count of 0. The result is built in a second set
// because erasing from the set during the loop would invalidate its iterator.
void KeepPatchelsInEitherMap(VNTPatchelIDSet& patchels, const PatchelCountMap& first, const PatchelCountMap& second) {
    VNTPatchelIDSet kept;
    for (const VNTPatchelID& id : patchels)
        if (first.count(id) != 0 || second.count(id) != 0) kept.insert(id);
    patchels.swap(kept);
}

// The earlier content of the set is dropped. Unlike the function above, a count of 0 does not
// qualify: counts of 3, 0 and 1 leave two Patchels.
void MakePatchelSetFromCounts(VNTPatchelIDSet& patchels, const PatchelCountMap& counts) {
    VNTPatchelIDSet made;
    for (const auto& [id, count] : counts)
        if (count > 0) made.insert(id);
    patchels.swap(made);
}
