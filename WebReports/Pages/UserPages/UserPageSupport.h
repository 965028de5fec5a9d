#pragma once
// What the user pages share: the page start, the change forms of one
// button, the refusal page, and the checks of who may act on which account.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "WebReports/Web/Html/ButtonForms.h"
#include "WebReports/Web/Html/HtmlAttributes.h"

class JavaScriptIncludeList;
class WebReportsHTML;
class WebReportsUser;
struct PageContext;

// The HTTP head and the page frame with the title (the request's
// "navHistoryIndex"), up to the content area.
void StartUserPage(PageContext& page, JavaScriptIncludeList& scripts, std::string_view title,
                   const AttributeScript& onload = {});
// The error page of the user pages.
void WriteUserPageError(PageContext& page, std::string_view title, std::string_view message);
// The logged-in user is the named one (ASCII case ignored).
bool IsOwnAccount(const PageContext& page, std::string_view name);
// "/webreports?page=<page>&<parameter>=<the name, percent-encoded>".
std::string UserPageAddress(std::string_view pageName, std::string_view parameter, std::string_view name);
