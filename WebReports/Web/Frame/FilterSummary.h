#pragma once
// The summary of a report filter that a filtered report shows above its
// results and the filter pages show of the filter being edited: part by
// part (databases, sites, column headings, Patchel properties and Patchels,
// last report time, Active Directory paths, computer groups), each listing
// part a block whose heading shows and hides its values (expanded unless
// the user's setting "MinimizeFilter" is "1"). Element ids begin with the
// filter's identifier, so two summaries on one page do not collide. In CSV
// output the summary is plain lines, each value a quoted field.
//
// Every name and value from the filter or the stores is escaped.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "WebReports/Data/Filters/WebReportsFilter.h"
#include "WebReports/Web/Html/Html.h"

class JavaScriptIncludeList;
class WebReportsDataContext;
class WebReportsHTML;
class WebReportsUser;

void WriteFilterDescription(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                            WebReportsDataContext& dataContext, const WebReportsUser& user,
                            const WebReportsFilter& filter);

// The parts.
Html DescribeDatabaseFilter(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                            WebReportsDataContext& dataContext, const WebReportsUser& user,
                            const WebReportsFilter& filter);
Html DescribeSiteFilter(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const WebReportsUser& user,
                        const WebReportsFilter& filter);
Html DescribeColumnFilters(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const WebReportsUser& user,
                           const WebReportsFilter& filter);
Html DescribePatchelFilter(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                           WebReportsDataContext& dataContext, const WebReportsUser& user,
                           const WebReportsFilter& filter);
Html DescribePatchelPropertyFilters(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                                    const WebReportsUser& user, const WebReportsFilter& filter);
// One include or exclude block over its lines (mode 0: nothing).
Html DescribeNameListFilter(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const WebReportsUser& user,
                            std::string_view description, const std::vector<Html>& names, FilterMode mode,
                            std::string_view idPrefix);
Html DescribeLastReportTimeFilter(WebReportsHTML& writer, const WebReportsFilter& filter);
Html DescribeActiveDirectoryFilter(WebReportsHTML& writer, const WebReportsFilter& filter);
Html DescribeComputerGroupFilter(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                                 WebReportsDataContext& dataContext, const WebReportsUser& user,
                                 const WebReportsFilter& filter);

// The Patchel progress bar: 70 % wide in green, with help topic 12.
void WriteCompletionBar(WebReportsHTML& writer, double fraction);
