#include "WebReports/Web/ReportCore/ResultGroups.h"

#include <algorithm>

#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/PagingControls.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

ResultGroups::ResultGroups(const WebReportsHTML& writer, const WebReportsUser& user, std::int32_t total,
                           std::int32_t page, bool everyRow)
    : pager_(total, user.GetResultsPerPage(), page, everyRow || !writer.IsNormal()) {}

bool ResultGroups::TakeGroup(std::int32_t rows) {
    if (pager_.IsGroupOnPage(rows)) return true;
    pager_.AdvanceRows(rows);
    return false;
}

bool ResultGroups::TakeRow() {
    const bool shown = pager_.IsCurrentRowOnPage();
    pager_.NextRow();
    return shown;
}

GroupItemRange ResultGroups::RowsOnPage(std::int32_t count) const {
    if (pager_.IsShowAll()) return {0, count};
    const std::int32_t current = pager_.GetCurrentRow();
    return {std::clamp(pager_.GetFirstIndex() - current, 0, count),
            std::clamp(pager_.GetEndIndex() - current, 0, count)};
}

GroupItemRange ResultGroups::ItemsOnPage(const std::vector<std::int32_t>& spans) const {
    const auto size = static_cast<std::int32_t>(spans.size());
    if (pager_.IsShowAll()) return {0, size};
    GroupItemRange range{0, size};
    bool endFound = false;
    std::int32_t counter = pager_.GetCurrentRow();
    for (std::int32_t i = 0; i < size; ++i) {
        if (counter <= pager_.GetFirstIndex()) range.first = i;
        if (!endFound && counter >= pager_.GetEndIndex()) {
            range.end = i;
            endFound = true;
        }
        counter += spans[static_cast<std::size_t>(i)];
    }
    return range;
}

void ResultGroups::WriteCountRow(WebReportsHTML& writer, const GroupCount& count,
                                 const std::function<void()>& leadingCells) const {
    writer.StartRow("");
    if (leadingCells) leadingCells();
    writer.StartCell(count.attributes);
    writer.WriteResultCountLine(count.total, count.singularItem, count.pluralItem, count.shown.first, count.shown.end,
                                count.hideRange, count.showAll, count.rangeText);
    writer.EndCell();
    writer.EndRow();
}

void ResultGroups::WritePaging(WebReportsHTML& writer, const URLParameters& parameters, std::string_view prefix) const {
    WritePagingControls(writer, parameters, pager_, prefix);
}
