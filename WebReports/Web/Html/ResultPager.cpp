/*
 * Works out in the constructor which rows the page shows.
 */
#include "WebReports/Web/Html/ResultPager.h"

#include <algorithm>

ResultPager::ResultPager(std::int32_t totalRows, std::int32_t rowsPerPage, std::int32_t page, bool showAll)
    : total_(std::max(totalRows, 0)), showAll_(showAll || rowsPerPage <= 0) {
    if (showAll_) {
        end_ = total_;
        return;
    }
    // With 45 rows, 20 a page, page 9 becomes 3 and shows rows 40 to 44.
    pageCount_ = std::max<std::int32_t>(1, (total_ + rowsPerPage - 1) / rowsPerPage);
    page_ = std::clamp(page, 1, pageCount_);
    first_ = std::min(total_, (page_ - 1) * rowsPerPage);
    end_ = std::min(total_, first_ + rowsPerPage);
}
