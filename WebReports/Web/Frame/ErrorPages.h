#pragma once
// Error answers of the web-reports pages, sent with status 200 as normal
// pages: the text of a failure for the page, and the pages that show it.

#include <exception>
#include <string>
#include <string_view>

class CookieJar;
class URLParameters;
class WebReportsDataContext;
class WebReportsHTML;
class WebReportsUser;

// The text shown for a failure of a page request, by the failure's class:
// file errors, database errors ("Web Reports database error: ..."), errors
// with a message ("Web Reports encountered the following error: ..."), and
// anything else.
std::string ExceptionToPageText(std::exception_ptr failure);
// The same for failures of the background work ("Background thread ...").
std::string ExceptionToBackgroundText(std::exception_ptr failure);

// A whole page: head, frame with the title, the message escaped in the error
// box, the page tail.
void WriteErrorPage(WebReportsHTML& writer, WebReportsDataContext* dataContext, const WebReportsUser* user,
                    const CookieJar* cookies, const URLParameters* parameters, std::string_view title,
                    std::string_view message);
// The frame with only the text (escaped) in its error box.
void WriteErrorOnlyPage(WebReportsHTML& writer, std::string_view text);
