/*
 * Writes the opening rows of a result table: the count of results, the column headings and the
 * sort link inside each sortable heading. The three header printers open a table and leave it
 * open, so the caller adds its rows and then ends the table. Both heading writers number the
 * sortable headings from left to right and pass that number to WriteSortableHeading. No sort state
 * is kept between calls: it is read from the request's parameters, changed on a copy and sent back
 * through the link.
 */
#include "WebReports/Web/ReportCore/ResultTablesInternal.h"

#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

// Opens the striped table and closes only its own row, so the headings that follow land in the
// same table.
void WriteCountRow(WebReportsHTML& writer, const ReportColumnList& columns, const ResultPager& pager,
                   std::string_view singularItem, std::string_view pluralItem) {
    writer.StartStripedTable("width=\"100%\" border=\"0\"", "", "");
    writer.StartRow("");
    // The one cell spans as many columns as the heading row has cells, whatever columns the page
    // chose.
    writer.StartCell(HtmlAttributes::Number("colspan", static_cast<long long>(columns.Count())));
    writer.WriteResultCount(pager, singularItem, pluralItem);
    writer.EndCell();
    writer.EndRow();
}

}  // namespace

void PrintListTableHeader(WebReportsHTML& writer, const WebReportsUser& user, const ReportColumnList& columns,
                          const ResultPager& pager, const URLParameters& parameters, std::string_view sortPrefix,
                          std::string_view singularItem, std::string_view pluralItem) {
    WriteCountRow(writer, columns, pager, singularItem, pluralItem);
    writer.StartRow("class=\"wr_listheader\"");
    // A minimum width of 0 means no heading is padded.
    WriteColumnHeadingRow(writer, parameters, user, columns, sortPrefix, 0, "");
    writer.EndRow();
}

void PrintPlainListTableHeader(WebReportsHTML& writer, const ReportColumnList& columns, const ResultPager& pager,
                               std::string_view singularItem, std::string_view pluralItem) {
    WriteCountRow(writer, columns, pager, singularItem, pluralItem);
    writer.StartRow("");
    for (std::size_t i = 0; i < columns.Count(); ++i) {
        writer.StartCell("");
        writer.WriteEscapedText(columns.At(i).heading, kStyleBold | kStyleUnderline);
        writer.EndCell();
    }
    writer.EndRow();
}

void PrintHeadingsFirstTableHeader(WebReportsHTML& writer, const ResultTableOptions& options,
                                   const ReportColumnList& columns, const ResultPager& pager) {
    // The count row is written out below rather than through WriteCountRow, because that would
    // open a second table.
    writer.StartTable(options.tableAttributes);
    writer.StartRow("");
    if (options.plainHeadings) {
        for (std::size_t i = 0; i < columns.Count(); ++i) {
            const std::string& heading = columns.At(i).heading;
            if (heading.empty()) {
                writer.WriteCell(Html::Literal("&nbsp;"), "");
                // The blank cell still takes its column's place, so later headings stay above
                // their own data.
                continue;
            }
            writer.StartCell("");
            writer.WriteEscapedText(heading, kStyleBold | kStyleUnderline);
            writer.EndCell();
        }
    } else {
        WriteColumnHeadingRow(writer, options.parameters, options.user, columns, options.prefix, 0, "");
    }
    writer.EndRow();
    writer.StartRow("");
    writer.StartCell(HtmlAttributes::Number("colspan", static_cast<long long>(columns.Count())));
    writer.WriteResultCount(pager, options.singularItem, options.pluralItem);
    writer.EndCell();
    writer.EndRow();
}

// Writes cells only; the caller starts and ends the row. The attributes and the minimum width
// reach sortable headings alone.
void WriteColumnHeadingRow(WebReportsHTML& writer, const URLParameters& parameters, const WebReportsUser& user,
                           const ReportColumnList& columns, std::string_view sortPrefix, int minimumWidth,
                           const HtmlAttributes& attributes) {
    // Counts sortable headings, not columns. With Name (sortable), an empty heading, Size (not
    // sortable) and Date (sortable), Name gets 0 and Date gets 1, although Date is at index 3.
    // Code that maps a sort number back to a column must count the same way.
    std::int32_t sortable = 0;
    for (std::size_t i = 0; i < columns.Count(); ++i) {
        const ReportColumn& column = columns.At(i);
        // CSV output gets the escaped heading text alone, with no link, padding or nested table.
        if (writer.IsCSV()) {
            writer.StartCell("");
            writer.WriteText(writer.Escaped(column.heading));
            writer.EndCell();
            continue;
        }
        if (column.heading.empty()) {
            writer.StartHeaderCell("");
            writer.EndHeaderCell();
        } else if (column.sortable) {
            writer.StartHeaderCell(
                "align=\"left\" valign=\"top\" class=\"columnHeadingOut\" "
                "onmouseover=\"this.className='columnHeadingOver'\" onmouseout=\"this.className='columnHeadingOut'\" " +
                attributes);
            WriteSortableHeading(writer, parameters, user, column.heading, sortable, sortPrefix);
            // Pads short headings: a minimum of 10 and the heading "Name" give 6 spaces. The size
            // is cast to int so that the comparison and the subtraction are signed.
            if (static_cast<int>(column.heading.size()) < minimumWidth)
                writer.WriteText(writer.Spaces(minimumWidth - static_cast<int>(column.heading.size())));
            ++sortable;
            writer.EndHeaderCell();
        } else {
            writer.StartHeaderCell("align=\"left\" valign=\"top\"");
            writer.StartTable("");
            writer.StartRow("");
            writer.StartCell("align=\"center\"");
            writer.WriteEscapedText(column.heading);
            writer.EndCell();
            writer.EndRow();
            writer.EndTable();
            writer.EndHeaderCell();
        }
    }
}

void WriteSortableHeading(WebReportsHTML& writer, const URLParameters& parameters, const WebReportsUser& user,
                          std::string_view label, std::int32_t column, std::string_view sortPrefix) {
    ColumnSortOrder order = ColumnSortOrder::KeepingParameters(parameters, sortPrefix);
    ColumnSortKey primary;
    // Read before the order is changed below, because the arrow shows how the rows are sorted now,
    // while the link carries the order after a click.
    const bool hadPrimary = order.GetPrimaryKey(primary);
    order.MoveColumnToFront(column);
    // When there is no direction to toggle for this column, it joins the order as an ascending
    // key.
    if (!order.ToggleDirection(column)) order.AddKey(ColumnSortKey{column, kSortAscending});

    std::string sortColumn, columnSortOrder;
    GetSortParameterNames(sortPrefix, sortColumn, columnSortOrder);
    // A copy, since the same parameters serve every other heading of the table.
    URLParameters link = parameters;
    // The request's own sort values go first; otherwise the link would carry them beside the new
    // ones added below.
    link.Remove(sortColumn);
    link.Remove(columnSortOrder);
    // Keeps login parameters out of the form written into the page.
    link.RemoveLoginParameters();
    // One parameter holds all the sort column values, so the secondary keys survive the click too.
    URLParameter values(sortColumn);
    for (const std::string& value : order.MakeSortColumnValues()) values.AddValue(value);
    link.AddParameter(values);
    link.AddValue(columnSortOrder, order.MakeColumnSortOrderValue());

    // The sort state goes in the heading's invisible form, not in the address.
    const std::string key = "c" + std::string(sortPrefix) + std::to_string(column);
    const Html sortLink = writer.MakeHiddenFormLink(key, label, link, "", 0);
    writer.StartTable("border=\"0\"");
    writer.StartRow("");
    writer.StartCell("align=\"center\"");
    writer.WriteText(sortLink);
    writer.EndCell();
    writer.StartCell("align=\"left\"");
    // hadPrimary is tested before primary is read, as a request without sort keys gives no primary
    // key to compare. Outside normal output no arrow image is written.
    if (writer.IsNormal() && hadPrimary && primary.column == column) {
        writer.WriteText(writer.MakeImage(primary.direction == kSortAscending ? "uparrow.gif" : "downarrow.gif",
                                          user.GetImagesURL(), 13, 13, "", "alt=\"\""));
    } else {
        // A space fills the arrow's cell for every heading that shows no arrow.
        writer.WriteText(writer.Spaces(1));
    }
    writer.EndCell();
    writer.EndTable();
}

void WriteColumnHeadingCells(WebReportsHTML& writer, const URLParameters& parameters, const WebReportsUser& user,
                             const std::vector<std::string>& labels, std::string_view sortPrefix, int minimumWidth,
                             const HtmlAttributes& attributes) {
    // The same numbering as in WriteColumnHeadingRow: empty labels take a cell but no number, so
    // "Name", "", "Size" give Name 0 and Size 1.
    std::int32_t sortable = 0;
    for (const std::string& label : labels) {
        if (writer.IsCSV()) {
            writer.StartCell("");
            writer.WriteText(writer.Escaped(label));
            writer.EndCell();
        } else if (label.empty()) {
            writer.WriteCell(Html(), "");
        } else {
            writer.StartCell("align=\"left\" valign=\"top\" " + attributes);
            WriteSortableHeading(writer, parameters, user, label, sortable, sortPrefix);
            if (static_cast<int>(label.size()) < minimumWidth)
                writer.WriteText(writer.Spaces(minimumWidth - static_cast<int>(label.size())));
            ++sortable;
            writer.EndCell();
        }
    }
}

// Adds one row to a table the caller has already opened; only the label is bold.
void WriteLabelNumberRow(WebReportsHTML& writer, const Html& label, std::int32_t number) {
    writer.StartRow("");
    writer.StartCell("");
    writer.WriteText(label, kStyleBold);
    writer.EndCell();
    writer.WriteCell(Html::Number(number), "");
    writer.EndRow();
}
