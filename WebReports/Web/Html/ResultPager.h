#pragma once
// The paging of one result table: how many rows there are, which of them the
// page shows, and the running row counter of the page's row loop.

#include <cstdint>

class ResultPager {
public:
    // Rows per page of 0 or less, or showAll, shows every row. page is 1-based.
    ResultPager(std::int32_t totalRows, std::int32_t rowsPerPage, std::int32_t page, bool showAll);

    std::int32_t GetTotal() const { return total_; }
    std::int32_t GetFirstIndex() const { return first_; }
    // One past the last row shown.
    std::int32_t GetEndIndex() const { return end_; }
    bool IsShowAll() const { return showAll_; }
    std::int32_t GetPageCount() const { return pageCount_; }
    std::int32_t GetPage() const { return page_; }

    // Whether the row the counter stands on is on the page shown.
    bool IsCurrentRowOnPage() const { return showAll_ || (current_ >= first_ && current_ < end_); }
    void NextRow() { ++current_; }
    // Counts rows a table passes over without writing them.
    void AdvanceRows(std::int32_t count) { current_ += count; }
    // Whether rows [first, end) touch the page shown (every range when all
    // rows are shown), and whether the next count rows from the counter do.
    bool IsRangeOnPage(std::int32_t first, std::int32_t end) const {
        return showAll_ || (first < end_ && first_ < end);
    }
    bool IsGroupOnPage(std::int32_t count) const { return showAll_ || (current_ < end_ && current_ + count > first_); }
    std::int32_t GetCurrentRow() const { return current_; }

private:
    std::int32_t total_;
    std::int32_t first_ = 0;
    std::int32_t end_ = 0;
    std::int32_t page_ = 1;
    std::int32_t pageCount_ = 1;
    bool showAll_;
    std::int32_t current_ = 0;
};
