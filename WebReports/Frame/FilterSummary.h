#pragma once
// The summary of a report filter that a filtered report shows above its
// results and the filter pages show of the filter being edited: part by
// part (databases, sites, column headings, Patchel properties and Patchels,
// last report time, Active Directory paths, computer groups), each listing
// part a block whose heading shows and hides its values (expanded unless
// the user's setting "MinimizeFilter" is "1"). Element ids begin with the
// filter's identifier, so two summaries on one page do not collide. In CSV
// output the summary is plain lines.
//
// Every name and value from the filter or the stores is escaped.

#include <set>
#include <string>
#include <string_view>

#include "WebReports/Filters/WebReportsFilter.h"

class JavaScriptIncludeList;
class WebReportsDataContext;
class WebReportsHTML;
class WebReportsUser;

void WriteFilterDescription(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                            WebReportsDataContext& dataContext, const WebReportsUser& user,
                            const WebReportsFilter& filter);

// The parts.
std::string DescribeDatabaseFilter(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                                   WebReportsDataContext& dataContext, const WebReportsUser& user,
                                   const WebReportsFilter& filter);
std::string DescribeSiteFilter(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const WebReportsUser& user,
                               const WebReportsFilter& filter);
std::string DescribeColumnFilters(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                                  const WebReportsUser& user, const WebReportsFilter& filter);
std::string DescribePatchelFilter(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                                  WebReportsDataContext& dataContext, const WebReportsUser& user,
                                  const WebReportsFilter& filter);
std::string DescribePatchelPropertyFilters(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                                           const WebReportsUser& user, const WebReportsFilter& filter);
// One include or exclude block over names (mode 0: ""); names escaped when
// asked (otherwise they are markup).
std::string DescribeNameListFilter(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                                   const WebReportsUser& user, std::string_view description,
                                   const std::set<std::string>& names, FilterMode mode, std::string_view idPrefix,
                                   bool escapeNames);
std::string DescribeLastReportTimeFilter(WebReportsHTML& writer, const WebReportsFilter& filter);
std::string DescribeActiveDirectoryFilter(WebReportsHTML& writer, const WebReportsFilter& filter);
std::string DescribeComputerGroupFilter(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                                        WebReportsDataContext& dataContext, const WebReportsUser& user,
                                        const WebReportsFilter& filter);

// The Patchel progress bar: 70 % wide in green, with help topic 12.
void WriteCompletionBar(WebReportsHTML& writer, double fraction);
