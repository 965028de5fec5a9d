#pragma once
// The texts and links of the saved-filter list: the sentence that describes
// a comment condition, and the edit, delete and rename links of one saved
// filter. One invisible form per key serves every row of the list: it
// carries what all rows share, and each link's click script fills in the
// row's own filter (the saved-filter page writes those script functions).

#include <string>
#include <string_view>

#include "WebReports/Web/Html/Html.h"

struct CommentCondition;
class URLParameters;
class WebReportsFilterID;
class WebReportsHTML;

// "Include Patchels where comment equals '{text}'" and its siblings; "" for
// a condition that is neither include nor exclude or matches in no known way.
std::string MakeCommentFilterText(const CommentCondition& condition);

// parameters: the report's own (without "page"). The filter's names reach
// the click script escaped for a script string inside an attribute.
Html MakeDeleteFilterLink(WebReportsHTML& writer, const URLParameters& parameters, std::string_view key,
                          const WebReportsFilterID& filter, std::string_view text);
Html MakeRenameFilterLink(WebReportsHTML& writer, const URLParameters& parameters, std::string_view key,
                          const WebReportsFilterID& filter, std::string_view text);
Html MakeEditFilterLink(WebReportsHTML& writer, const URLParameters& parameters, std::string_view key,
                        const WebReportsFilterID& filter, std::string_view text);
