#pragma once
// The frame every web-reports page sits in: the document head (title, style
// sheets, the page's scripts), a header bar with the user's name, the Logout
// link, the version and the navigation menu, a title bar, the error banner,
// and the content area into which the page writes; WebReportsHTML::
// EndReportPage closes it. The printable and simple outputs get the reduced
// forms (no header bar), CSV output gets no frame at all.
//
// This is the frame's skeleton with the element ids the style sheets and
// client scripts use; the left bar's boxes (current report, favourites,
// recent history) and the filter and search boxes are written by the
// presentation code that extends it.

#include <cstdint>
#include <string>
#include <string_view>

class CookieJar;
class JavaScriptIncludeList;
class URLParameters;
class WebReportsDataContext;
class WebReportsHTML;
class WebReportsUser;

// Report action mask bits (the "Current Report" box).
inline constexpr std::int32_t kActionNoBox = 1;
inline constexpr std::int32_t kActionFilter = 2;
inline constexpr std::int32_t kActionConfigure = 4;
inline constexpr std::int32_t kActionStore = 8;
inline constexpr std::int32_t kActionCSV = 16;
inline constexpr std::int32_t kActionPrintable = 32;
inline constexpr std::int32_t kActionEmail = 64;

struct PageStart {
    WebReportsHTML& writer;
    WebReportsDataContext* dataContext;  // null on pages written before a context exists
    std::int32_t pageFlag = 0;           // 3: settings pages, no error box
    const WebReportsUser* user;          // null before the user is known
    const CookieJar* cookies;
    const URLParameters* parameters;
    JavaScriptIncludeList& scripts;
    std::string onload;
    std::string title;  // not yet escaped
    std::int32_t helpTopic = 0;
    std::int32_t navigationHistoryIndex = -1;
    std::int32_t actionMask = kActionNoBox;
    bool recordInHistory = false;
    std::string baseAddress;  // the head's base element when not empty (not yet escaped)
};

// Writes the document start and the frame up to the content area (the HTTP
// head must have been written).
void WritePageBodyStart(const PageStart& start);

// The document head alone (title, style sheets, scripts, and a base element
// when the base address is not empty), for a page that writes text before the
// page proper (a scheduled run's report); a page started afterwards keeps it.
void WritePageHead(WebReportsHTML& writer, JavaScriptIncludeList& scripts, std::string_view title,
                   std::string_view baseAddress);
// Closes the body and the document.
void WritePageEnd(WebReportsHTML& writer);

// The reduced frame of the login and first-user pages.
void WriteLoginPageStart(WebReportsHTML& writer, JavaScriptIncludeList& scripts, std::string_view onload);
void WriteLoginPageEnd(WebReportsHTML& writer);
