#pragma once
// The current-filter line of a report page, under the frame's title: a
// script line that tells the client scripts the saved filter the request
// names ("OldSavedFilterName"), and, while the request's report filter is
// active, the "Active Filter: " line with a link that opens the filter
// editor on this page's parameters.

class URLParameters;
class WebReportsDataContext;
class WebReportsHTML;

// Nothing in CSV output. A malformed "OldSavedFilterName" raises
// BadWebReportsFilterID.
void WriteCurrentFilterBox(WebReportsHTML& writer, const URLParameters& parameters,
                           const WebReportsDataContext& dataContext);
