#pragma once
// Headings that show and hide an element when clicked (through the
// ToggleDisplay script, with the user's plus and minus images), and the
// style rules of the page frame's layout that the frame writes inside its
// style element from the user's layout cookie.

#include <string>
#include <string_view>

#include "WebReports/Web/Html/Html.h"
#include "WebReports/Web/Html/HtmlAttributes.h"

class JavaScriptIncludeList;
class WebReportsHTML;
class WebReportsUser;

// The heading (markup) as a link with the plus or minus image; sets
// elementAttributes to the id and display style the caller puts on the
// element it toggles. In CSV output the heading alone, elementAttributes
// unchanged.
Html MakeToggleHeader(const WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const WebReportsUser& user,
                      const Html& heading, std::string_view elementID, std::string_view imageID, bool expanded,
                      HtmlAttributes& elementAttributes);
void WriteToggleHeader(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const WebReportsUser& user,
                       const Html& heading, std::string_view elementID, std::string_view imageID, bool expanded,
                       HtmlAttributes& elementAttributes);
// An h3 that toggles the element, always expanded at first.
void WriteToggleHeading3(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const WebReportsUser& user,
                         const Html& heading, std::string_view elementID, std::string_view imageID);

// The left bar shown or hidden, with the content, toggle bar and title placed
// beside it; height is a CSS length (escaped by the caller).
void WriteLayoutStyles(WebReportsHTML& writer, bool leftBarShown, std::string_view height);
void WriteBoxDisplayStyle(WebReportsHTML& writer, bool shown, std::string_view id);
void WriteDataPageHeight(WebReportsHTML& writer, std::string_view height);
