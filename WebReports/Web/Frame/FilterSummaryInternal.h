#pragma once
// The parts of FilterSummary that only its own file and its tests use; not for
// other production code.

#include "WebReports/Web/Frame/FilterSummary.h"
#include "WebReports/Web/Html/Html.h"

// The whole summary; empty for a filter without an active part.
Html DescribeFilter(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, WebReportsDataContext& dataContext,
                    const WebReportsUser& user, const WebReportsFilter& filter);

// A bar of the fraction (0 to 1) in the colour, widthPercent of the row wide,
// the percentage inside the bar when it fits; the trailing markup beside it.
// Written in the normal and printable outputs only.
void WritePercentageBar(WebReportsHTML& writer, double fraction, const Html& trailing, int widthPercent,
                        std::string_view colour);
