/*
 * Turns a request's sort order into comparisons of reports and comments, and into a text that
 * identifies the order. Reports compare through a switch over the column kind, comments through
 * their column table. Both results are for ascending order; ColumnSortComparator reverses them for
 * a descending key.
 */
#include "WebReports/Web/ReportCore/ObjectList.h"

#include "Database/Objects/WebReportRecord.h"
#include "Database/Queries/Computers/Comments.h"
#include "WebReports/Base/ReportProgress/LocaleCollation.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Web/ReportCore/RowWriters.h"

namespace {

std::string SiteName(const WebReport& report, WebReportsDataContext& dataContext) {
    return report.id.Site ? dataContext.GetSiteDisplayName(*report.id.Site) : std::string();
}

}  // namespace

std::string RowSortContext::OrderKey() const {
    std::vector<ColumnSortKey> keys;
    order.BuildKeyList(keys);
    std::string text;
    // Positions become kinds here, primary key first: with Name (kind 0) and Site (kind 9)
    // sortable, position 1 descending then position 0 ascending gives "9-0+", then "|" and the
    // locale. Positions without a sortable column are left out, as the comparator skips them too.
    for (const ColumnSortKey& key : keys) {
        ReportColumn column;
        if (!columns.GetSortableColumn(key.column, column)) continue;
        text += std::to_string(static_cast<std::int32_t>(column.kind)) + (key.direction == kSortAscending ? "+" : "-");
    }
    return text + "|" + UserCollationLocaleName();
}

int CompareWebReportsByColumn(const WebReport& a, const WebReport& b, WebReportsDataContext& dataContext,
                              std::int32_t kind) {
    switch (kind) {
        case 0:
        case 1: return CompareSortValues(a.name, b.name);
        // Sites order by the name shown to the reader, not by their number, so the context is
        // asked for both names at each comparison.
        case 9: return CompareSortValues(SiteName(a, dataContext), SiteName(b, dataContext));
        case 13: return CompareSortValues(a.category, b.category);
        case 15: return CompareSortValues(a.source, b.source);
        case 25:
        case 32: return CompareSortValues(a.username, b.username);
        default: throw UnknownColumnException();
    }
}

int CompareRowsByColumn(const WebReport& a, const WebReport& b, const RowSortContext& context,
                        const ReportColumn& column) {
    return CompareWebReportsByColumn(a, b, context.dataContext, column.kind);
}

int CompareRowsByColumn(const Comment& a, const Comment& b, const RowSortContext& context, const ReportColumn& column) {
    return CommentColumns().CompareRows(a, b, context, column);
}
