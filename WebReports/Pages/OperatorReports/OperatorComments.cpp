// The table of the comments an operator wrote (single-operator page): its
// columns, what each cell shows and how the rows sort.

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/AnalysisCursors.h"
#include "WebReports/Data/StoreWalks/RecordCursors.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Pages/OperatorReports/OperatorReports.h"
#include "WebReports/Web/Html/ReportLinks.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/RowWriters.h"

namespace {

// Needs only the less-than operator, so it serves both the kind numbers and the comment times;
// equal values give 0.
template <typename T>
int CompareCommentValues(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The activation number of the analysis a comment is on (0 when it is not
// activated).
std::uint32_t FindActivation(WebReportsDataContext& context, const WebReportsComment& row) {
    // Walks the analyses up to the first match. The database is tested first, so references are
    // translated only for entries of the comment's own database, and it is the translated ID that
    // is compared with the row's.
    for (WebReportsDataContext::AnalysisHandle entry = context.BeginAnalyses(); !entry.AtEnd(); ++entry)
        if (entry.GetDatabaseID() == row.databaseID &&
            context.TranslateReferenceForDatabase(row.databaseID, entry->second) == row.patchel)
            return entry->first;
    return 0;
}

// The name cell: a link to what the comment is on; "" when the stores no
// longer hold it.
Html SubjectCell(const ReportTableContext& table, const WebReportsComment& row) {
    WebReportsDataContext& context = table.dataContext;
    const HTMLOutputMode mode = table.writer.GetOutputMode();
    const std::string& query = table.linkParameters;
    const std::string database = context.GetDatabaseName(row.databaseID);
    // The kind numbers are the indexes of the kinds list in OperatorCommentColumns. The kind also
    // decides which ID of the row counts: the action for 1, the computer for 3, the Patchel ID for
    // 2, 4, 5 and 6.
    switch (row.kind) {
        case 1:
            // An action that is gone gives an empty cell, for which the Name column prints
            // "Undefined".
            if (context.FindTopLevelActionInDatabase(row.databaseID, row.action).AtEnd()) return Html();
            return MakeActionLink(mode, query, database, row.action, context.GetActionName(row.databaseID, row.action));
        case 3:
            return MakeComputerLink(mode, database, row.computer, query,
                                    context.GetComputerName(row.databaseID, row.computer));
        case 4:
        case 5: {
            // Tasks use the same ID field and name lookup as Patchels; only the link differs.
            const std::string site = context.GetSiteDisplayName(row.patchel.Site);
            const std::string name = context.GetPatchelName(row.patchel);
            const auto id = static_cast<std::uint32_t>(row.patchel.ID);
            return (row.kind == 4 ? MakePatchelLink(mode, query, site, id, name)
                                  : MakeTaskLink(mode, query, site, id, name));
        }
        case 2: {
            const AnalysisPropertyReference analysis{context.GetSiteDisplayName(row.patchel.Site),
                                                     static_cast<std::uint32_t>(row.patchel.ID),
                                                     context.GetPatchelName(row.patchel), FindActivation(context, row)};
            return MakeAnalysisLink(mode, query, analysis, database, "");
        }
        // A computer group gets no link, so its name has to be escaped here.
        case 6: return table.writer.Escaped(context.GetPatchelName(row.patchel));
        default: return Html();
    }
}

}  // namespace

// The plain name behind SubjectCell, so that rows sort by name and not by link markup. An unknown
// kind gives an empty name.
std::string GetCommentSubjectName(WebReportsDataContext& context, const WebReportsComment& row) {
    switch (row.kind) {
        case 1: return context.GetActionName(row.databaseID, row.action);
        case 2:
        case 4:
        case 5:
        case 6: return context.GetPatchelName(row.patchel);
        case 3: return context.GetComputerName(row.databaseID, row.computer);
        default: return std::string();
    }
}

// The table is built on the first call and shared from then on. Its cell and sort functions
// capture nothing, so writer, stores and rows reach them through their arguments and no request's
// state stays in the table.
const CommentListTable& OperatorCommentColumns() {
    using Row = WebReportsComment;
    using Cells = ReportTableContext;
    // Indexed by the row's kind, with an empty entry for 0, so the order has to match the cases in
    // SubjectCell and GetCommentSubjectName.
    static const char* const kinds[] = {"", "Action", "Analysis", "Computer", "Patchel", "Task", "Computer Group"};
    static const CommentListTable columns(
        {
            {ColumnKind::kType, "Type", true,
             [](const Cells& c, const Row& row) { return c.writer.Escaped(LocalizeText(kinds[row.kind])); },
             [](const Row& a, const Row& b, const RowSortContext&) { return CompareCommentValues(a.kind, b.kind); }},
            {ColumnKind::kName, "Name", true,
             [](const Cells& c, const Row& row) {
                 const Html cell = SubjectCell(c, row);
                 return cell.IsEmpty() ? c.writer.Escaped(LocalizeText("Undefined")) : cell;
             },
             [](const Row& a, const Row& b, const RowSortContext& context) {
                 return CompareSortValues(GetCommentSubjectName(context.dataContext, a),
                                          GetCommentSubjectName(context.dataContext, b));
             }},
            {ColumnKind::kDatabase, "Database", true,
             [](const Cells& c, const Row& row) {
                 return c.writer.Escaped(c.dataContext.GetDatabaseName(row.databaseID));
             },
             [](const Row& a, const Row& b, const RowSortContext& context) {
                 // Sorts by the name the cell shows, not by the database ID.
                 return CompareSortValues(context.dataContext.GetDatabaseName(a.databaseID),
                                          context.dataContext.GetDatabaseName(b.databaseID));
             }},
            {ColumnKind::kNextTimeOrDate, "Time", true,
             [](const Cells& c, const Row& row) {
                 return c.writer.Escaped(FormatLongLocalDateTime(row.comment.Time.GetSeconds()));
             },
             [](const Row& a, const Row& b, const RowSortContext&) {
                 // Compares the time values, not the shown texts, so the order is chronological
                 // whatever the date format.
                 return CompareCommentValues(a.comment.Time, b.comment.Time);
             }},
            {ColumnKind::kPercentageOrProperty, "Comment", true,
             [](const Cells& c, const Row& row) { return c.writer.Escaped(row.comment.Text); },
             [](const Row& a, const Row& b, const RowSortContext&) {
                 return CompareSortValues(a.comment.Text, b.comment.Text);
             }},
        },
        CommentListTable::UnknownKind::kRaise, {},
        // A comment on another item, or on one the stores no longer hold.
        [](const Cells&, const Row& row) -> std::optional<std::vector<Html>> {
            // Decides for the whole row: an empty vector stands in for the cells of a kind outside
            // 1 to 6, while nullopt leaves the row to the columns. The kinds list ends at index 6,
            // so a kind of 7 has no type text to show.
            if (row.kind < 1 || row.kind > 6) return std::vector<Html>();
            return std::nullopt;
        });
    return columns;
}

// Ties comment rows to their column table: the given column picks which of the compare functions
// above decides the order.
int CompareRowsByColumn(const WebReportsComment& a, const WebReportsComment& b, const RowSortContext& context,
                        const ReportColumn& column) {
    return OperatorCommentColumns().CompareRows(a, b, context, column);
}
