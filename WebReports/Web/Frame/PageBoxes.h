#pragma once
// The boxes of a page. In the frame's left bar: "Current Report" (the filter
// menu and the actions the page offers on its report, each posted through an
// invisible form, the ones the page does not offer greyed), "Favorites" (the
// user's favourite reports) and "Recent History" (the pages the user opened
// last, the current one marked). At the top of a report's content: the
// active filter, a one-field search form, and the two prompts of the forms
// that choose Patchels.
//
// Element ids and classes: wr_boxtitle, wr_reportactionstitle,
// wr_reportactions, wr_reportfavoritestitle, wr_reportfavorites, wr_favList,
// wr_reporthistorytitle, wr_reporthistory, wr_historyList, wr_menu,
// wr_disabledmenu, wr_invisible, wr_filterselect, wr_linkColor, wr_disabled,
// wr_filterbox, wr_searchbox; the invisible forms' keys "ManageFilterForm",
// "ApplyFilterForm", "EditMenuForm", "StoreMenuForm", "ExportMenuForm",
// "PrintableMenuForm", "EmailMenuForm" and the form "createfilterform".

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "WebReports/Web/Html/Html.h"
#include "WebReports/Web/Html/HtmlAttributes.h"

class JavaScriptIncludeList;
class URLParameters;
class WebReportsDataContext;
class WebReportsHTML;
class WebReportsUser;

// "Current Report"; actionFlags as the page start's (PageFrame.h).
void WriteReportActionsBox(WebReportsHTML& writer, const URLParameters& parameters, WebReportsDataContext& dataContext,
                           const WebReportsUser& user, std::int32_t actionFlags);
// "Favorites": the user's favourite reports that still exist and are open
// to the user (IsReportOpenToUser, Data/ReportLookup/), in the order of
// their identities.
void WriteFavoritesBox(WebReportsHTML& writer, WebReportsDataContext& dataContext, const WebReportsUser& user);
// "Recent History": offers the page's plain title to the history first when
// it is to be recorded and was not reached through a history link (index
// -1); the box escapes the titles it shows.
void WriteHistoryBox(WebReportsHTML& writer, WebReportsDataContext& dataContext, const URLParameters& parameters,
                     std::string_view title, bool recordInHistory, std::int32_t historyIndex);

// The script line g_current_filter with the saved filter the request names
// ("OldSavedFilterName", inside its script string), and "Active Filter: "
// with a link to the filter editor while the report filter is active.
// Nothing in CSV output; BadWebReportsFilterID for a malformed name.
void WriteActiveFilterBox(WebReportsHTML& writer, const URLParameters& parameters,
                          const WebReportsDataContext& dataContext);

// A form of one text field (label markup, the value escaped) that posts the
// request's parameters with the field; outside the normal output only the
// label and the value, and nothing for an empty value.
void WriteSearchBox(WebReportsHTML& writer, const URLParameters& parameters, std::string_view parameterName,
                    const Html& label, std::string_view value);

// "Select the Patchel sites to include: " and the multiple choice of the
// sites (keys of sitesByName) that refills the Patchel list through the
// ChangeSelect script, then the empty Patchel list the scripts fill.
// The names and ids of the two selects, the page's script run on a change
// of either and whether the Patchel list takes several.
struct PatchelSelectionPrompts {
    std::string_view siteSelectName;
    std::string_view siteSelectID;
    std::string_view patchelSelectName;
    std::string_view patchelSelectID;
    const AttributeScript& onChange;
    bool multiple = false;
};
void WritePatchelSelectionPrompts(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                                  const std::vector<std::string>& siteNames, const PatchelSelectionPrompts& prompts);
