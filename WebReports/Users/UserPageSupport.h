#pragma once
// What the user pages share: the page start, the forms of one button, the
// refusal page, and the checks of who may act on which account.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class JavaScriptIncludeList;
class WebReportsHTML;
class WebReportsUser;
struct PageContext;

using HiddenFields = std::vector<std::pair<std::string, std::string>>;

// The HTTP head and the page frame with the title (the request's
// "navHistoryIndex"), up to the content area.
void StartUserPage(PageContext& page, JavaScriptIncludeList& scripts, std::string_view title,
                   std::string_view onload = {});
// A form that posts (or gets) the hidden fields with one submit button.
void WriteButtonForm(WebReportsHTML& writer, std::string_view method, const HiddenFields& fields,
                     std::string_view label);
// The error page of the user pages.
void WriteUserPageError(PageContext& page, std::string_view title, std::string_view message);
// The logged-in user is the named one (ASCII case ignored).
bool IsOwnAccount(const PageContext& page, std::string_view name);
// "/webreports?page=<page>&<parameter>=<the name, percent-encoded>".
std::string UserPageAddress(std::string_view pageName, std::string_view parameter, std::string_view name);
