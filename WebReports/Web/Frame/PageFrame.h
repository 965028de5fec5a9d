#pragma once
// The frame every web-reports page sits in. In the normal output: the
// document head (title, style sheets, the layout rules of the user's
// `wruistyle` cookie, the page's scripts), a header bar with the user's name,
// the Preferences link, Logout, the version and the navigation menu; a left
// bar with the "Current Report", "Favorites" and "Recent History" boxes
// (PageBoxes.h); the bar that shows and hides it; a title bar with the
// page's help link; then the content area into which the page writes. The
// database error banner and, while databases are still loading, the hidden
// warning box follow. WebReportsHTML::EndReportPage closes the frame.
//
// The printable output (and a page written into a file or a mail) has only
// the head with "printable.css" and the title line, and ends with the
// "Generated on" and "Version" lines; the simple output is the head and one
// division "wr_simpleBody"; the CSV export gets the title and two line ends.
//
// Element ids and classes (the style sheets and client scripts address
// them): wr_bodyDiv, wr_simpleBody, wr_header, wr_headertitle, wr_userinfo,
// wr_version, wr_navigation, wr_logospacer, wr_mainpage, wr_leftbar,
// wr_spacer, wr_togglebar, wr_titlediv, wr_titlebar, wr_line1 to wr_line4,
// wr_content, wr_datapage, wr_errorbox, wr_warningbox. Script functions the
// markup calls: OnBodyLoad, OnBodyResize, QuickButtonOn, QuickButtonOff,
// ToggleMenuBox, ToggleLeftBar, LeftToggleBarOn, LeftToggleBarOff,
// SubmitFilterForm, UpdateCache.

#include <cstdint>
#include <string>
#include <string_view>

#include "WebReports/Web/Html/Html.h"
#include "WebReports/Web/Html/HtmlAttributes.h"
#include "WebReports/Web/Html/SandboxedFrame.h"

class CookieJar;
class JavaScriptIncludeList;
class URLParameters;
class WebReportsDataContext;
class WebReportsHTML;
class WebReportsUser;

// The "Current Report" box's bits (the page's action flags).
inline constexpr std::int32_t kActionNoBox = 1;
inline constexpr std::int32_t kActionFilter = 2;
inline constexpr std::int32_t kActionConfigure = 4;
inline constexpr std::int32_t kActionStore = 8;
inline constexpr std::int32_t kActionCSV = 16;
inline constexpr std::int32_t kActionPrintable = 32;
inline constexpr std::int32_t kActionEmail = 64;

// Everything a page start needs. Pages written before a login, or an error
// page of a request that failed early, pass null for what they lack: no
// data context (no boxes, no banner), no user (no user line, the
// navigation of a read-only user), no cookies, no parameters.
struct PageStart {
    WebReportsHTML& writer;
    WebReportsDataContext* dataContext;
    std::int32_t pageFlag = 0;  // 3: settings pages, no error or warning box
    const WebReportsUser* user;
    const CookieJar* cookies;
    const URLParameters* parameters;
    JavaScriptIncludeList& scripts;  // the frame adds its own scripts
    AttributeScript onload;          // the frame appends its own
    std::string title;               // plain text, escaped here
    std::int32_t helpTopic = 0;      // 0 for no help link
    std::int32_t navigationHistoryIndex = -1;
    std::int32_t actionMask = kActionNoBox;
    bool recordInHistory = false;
    std::string baseAddress;  // the head's base element when not empty
};

// The document start and the frame up to the content area, by output mode
// (the HTTP head must have been written).
void WritePageBodyStart(const PageStart& start);
void WritePageStart(const PageStart& start);

// The document head (title from the plain title, style sheets, the layout
// rules when cookies are given, the page's scripts; nothing of it when a head
// was written already) and the body start.
void WritePageHead(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const AttributeScript& onload,
                   const HtmlAttributes& bodyAttributes, std::string_view stylesheetURL, std::string_view title,
                   const CookieJar* cookies, std::string_view baseURL);
// The document head alone (no body, no layout rules), for a page that writes
// text before the page proper (a scheduled run's report); a page started
// afterwards keeps it.
void WritePageHead(WebReportsHTML& writer, JavaScriptIncludeList& scripts, std::string_view title,
                   std::string_view baseAddress);
// Closes the body and the document.
void WritePageEnd(WebReportsHTML& writer);
// The rules of the cookie `wruistyle` (six fields: left bar shown, the three
// boxes open, unused, the height); an empty style element for another
// number of fields, nothing without the cookie.
void WriteUIStyleBlock(WebReportsHTML& writer, const CookieJar* cookies);
// Header bar, left bar, toggle bar, title bar and content divisions (once
// per page: nothing when the header has begun already).
void WritePageHeader(WebReportsHTML& writer, const PageStart& start, const Html& escapedTitle);
void WriteTopMenuItem(WebReportsHTML& writer, std::string_view iconFile, std::string_view page, std::string_view label,
                      bool isLast);

// The start (head with the scripts, body) and the end of a page without the
// report frame (an empty title gives "Web Reports").
void WriteSimplePageStart(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const AttributeScript& onload,
                          std::string_view title);
void WriteSimplePageEnd(WebReportsHTML& writer);

// A page of its own that is only the sandboxed frame holding what someone
// else wrote (Web/Html/SandboxedFrame.h): a Patchel's description, an archived
// report. Its head has the title and no scripts or style sheets; the frame
// fills the body, with the sandbox of its kind.
void WriteSandboxedFramePage(WebReportsHTML& writer, std::string_view title, const SandboxedDocument& document,
                             std::string_view sandbox = kSandboxedFrameSandbox);

// The reduced frame of the login and first-user pages.
void WriteLoginPageStart(WebReportsHTML& writer, JavaScriptIncludeList& scripts, const AttributeScript& onload);
void WriteLoginPageEnd(WebReportsHTML& writer);
// The minimal frame of an error page (navigation of a read-only user); the
// caller writes the error box and closes three divisions and the document.
void WriteErrorPageStart(WebReportsHTML& writer);

// The user's own style sheet (the setting "Stylesheet"; "" for none).
std::string GetUserStylesheet(const WebReportsUser& user);
