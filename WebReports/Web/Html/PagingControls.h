#pragma once
// The paging line under a result table: links to the pages around the shown
// one ("Prev", ten page numbers either side, "Next"; the shown page's number
// large and without a link) and the "GotoPageForm" form that opens any page
// by number. Every link posts the request's parameters with prefix +
// "ResultPage" set to the page's number (1 for the first page) through an
// invisible form of its own (WebReportsHTML::MakeHiddenFormLink), and the
// form carries them too, but never "Username" or "Password". Nothing is
// written outside the normal output mode or for a table of one page.

#include <string_view>

class ResultPager;
class URLParameters;
class WebReportsHTML;

void WritePagingControls(WebReportsHTML& writer, const URLParameters& parameters, const ResultPager& pager,
                         std::string_view prefix);
