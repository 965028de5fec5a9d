#pragma once
// The grouped form of a result table: its rows come in groups (the branches
// of a tree, a top list and the rest, the computers of each issue), each
// under heading and count rows of its own, and one pager counts the rows on
// across the groups, so a page shows the rows of several groups and a group
// goes on over pages. The heading and count rows are not counted; a group's
// count row tells which of its own items the page shows. A page that writes
// its rows through a column table reaches this through
// ResultTableWriter::Groups.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "WebReports/Web/Html/Html.h"
#include "WebReports/Web/Html/HtmlAttributes.h"
#include "WebReports/Web/Html/ResultPager.h"

class URLParameters;
class WebReportsHTML;
class WebReportsUser;

// The items [first, end) of a group that the page shows, counted in the
// group from 0.
struct GroupItemRange {
    std::int32_t first = 0;
    std::int32_t end = 0;
};

// The count row of a group: "(<total> <items> found. Displaying <items>
// <first+1>-<end>)" in one cell of the attributes, after the leading cells
// of the page's (a tree's indentation); hideRange leaves out the range, a
// rangeText of the page's replaces it (with hideRange it ends the line for
// every total: "(0 results found. 0 computers counted.)"), showAll says
// "Displaying all results" (as WebReportsHTML::WriteResultCountLine).
struct GroupCount {
    std::int32_t total = 0;
    std::string_view singularItem;
    std::string_view pluralItem;
    GroupItemRange shown;
    bool hideRange = false;
    bool showAll = false;
    std::string_view rangeText;
    HtmlAttributes attributes;
};

class ResultGroups {
public:
    // total rows in all groups; the user's page size, the page asked for
    // (1-based); every row on one page outside the normal output or with
    // everyRow.
    ResultGroups(const WebReportsHTML& writer, const WebReportsUser& user, std::int32_t total, std::int32_t page,
                 bool everyRow = false);

    // Whether the next rows rows touch the page shown; rows that do not are
    // counted and passed over.
    bool TakeGroup(std::int32_t rows);
    // Whether the next row is on the page shown; it is counted.
    bool TakeRow();
    // Counts rows passed over whether on the page or not.
    void PassRows(std::int32_t rows) { pager_.AdvanceRows(rows); }
    // Which of the next count rows the page shows.
    GroupItemRange RowsOnPage(std::int32_t count) const;
    // Which items of a group, each spanning rows from the counter on, the
    // page shows: from the last whose first row is at or before the page's
    // first row to the first whose first row is at or after the page's end;
    // every item when every row shows.
    GroupItemRange ItemsOnPage(const std::vector<std::int32_t>& spans) const;

    // A group's count row (not counted).
    void WriteCountRow(WebReportsHTML& writer, const GroupCount& count,
                       const std::function<void()>& leadingCells = {}) const;
    // The paging under the table (prefix + "ResultPage").
    void WritePaging(WebReportsHTML& writer, const URLParameters& parameters, std::string_view prefix) const;

    const ResultPager& Pager() const { return pager_; }

private:
    ResultPager pager_;
};
