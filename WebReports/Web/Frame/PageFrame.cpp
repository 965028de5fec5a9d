/*
 * Writes the markup around a page's content, in a shape chosen by the writer's output mode.
 * WritePageStart branches for CSV, printable, simple and normal output; the last three go through
 * WritePageHead, and only the normal one adds WritePageHeader with its navigation and boxes. State
 * is shared through the writer: its document phase keeps a head or header from being written
 * twice, and its count of open frame divisions records what the end of the page still has to
 * close. Scripts must be included before the head is written, since the head is where the list is
 * put out. Login, error, simple and sandboxed pages have shorter starts of their own.
 */
#include "WebReports/Web/Frame/PageFrameInternal.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Frame/Help.h"
#include "WebReports/Web/Frame/PageBoxes.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/SandboxedFrame.h"
#include "WebReports/Web/Html/ToggleHeadings.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

// One entry of the navigation menu. The two flags are independent filters: an entry is left out as
// soon as either one rules out the current user.
struct NavigationEntry {
    const char* page;
    const char* label;
    const char* icon;
    bool hiddenFromReadOnly;
    bool administratorsOnly;
};

// The order here is the order on screen. A read-only user who is no administrator gets four
// entries (Main, StoredReport, EmailOptions, UserMgmt); an administrator who is not read-only gets
// all seven.
constexpr NavigationEntry kNavigation[] = {
    {"Main", "Overview", "chart_16.gif", false, false},
    {"StoredReport", "Reports", "prtpv_16.gif", false, false},
    {"CreateNewReport", "Create", "createicon.gif", true, false},
    {"ScheduledActivity", "Schedule", "timer_16.gif", true, false},
    {"EmailOptions", "Email", "mail_16.gif", false, false},
    {"UserMgmt", "Users", "user_16.gif", false, false},
    {"Settings", "Database", "dbicon.gif", false, true},
};

// Instance() is tried anew on each call, so pages go back to the real settings as soon as they can
// be read. No exception from it reaches the callers, which lets even an error page be written
// without settings.
WebReportsConfiguration& Configuration() {
    try {
        return WebReportsConfiguration::Instance();
    } catch (...) {
        // A page written while the settings cannot be read uses the defaults.
        static WebReportsConfiguration defaults;
        // Being static, the defaults outlive the call, so the returned reference stays valid; they
        // are built on the first failure only.
        return defaults;
    }
}

std::string Version() { return Configuration().GetVersion(); }

// The overwriting header script when the server root holds one.
int HeaderScript() {
    // The disk is looked at on every normal page, so adding or removing the file takes effect
    // without a restart. The try block covers building the path, which can throw.
    try {
        const std::filesystem::path file = std::filesystem::path(Configuration().GetServerRootPath().GetSystemPath()) /
                                           "JavaScript" / "headerjscript_overwrite.js";
        // With an error code, a missing or unreadable file gives false instead of an exception and
        // the standard script is used.
        std::error_code error;
        if (std::filesystem::is_regular_file(file, error)) return JavaScriptIncludeList::kHeaderOverwrite;
    } catch (...) {
        // No usable path: the standard header script.
    }
    return JavaScriptIncludeList::kHeaderScript;
}

// Without a data context there is nothing to wait for, so the answer is true and neither the
// update scripts nor the warning box are written.
bool AllDatabasesLoaded(const PageStart& start) {
    return start.dataContext == nullptr || start.dataContext->GetGlobalState().AreAllDatabasesLoaded();
}

// The cookie's value cut at ",": empty pieces dropped, but the piece after
// the last "," kept even when empty.
std::vector<std::string> LayoutFields(std::string_view value) {
    // For example "1,,0," gives "1", "0" and "": the empty piece between the commas is dropped,
    // the one at the end is kept. An empty value gives one empty field, so the result is never an
    // empty list.
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = value.find(',', start);
        if (comma == std::string_view::npos) {
            fields.emplace_back(value.substr(start));
            return fields;
        }
        // A dropped piece moves the later ones forward, so a cookie with an empty field in the
        // middle comes out one short and fails the count of six in WriteUIStyleBlock.
        if (comma > start) fields.emplace_back(value.substr(start, comma - start));
        start = comma + 1;
    }
}

// atoi gives 0 for text that does not begin with a number, so "", "0" and "x" are off while "1"
// and "2" are on.
bool FieldIsOn(const std::string& field) { return std::atoi(field.c_str()) != 0; }

// Runs last in WritePageStart, when the content area is open, so the boxes stand above what the
// page writes. allLoaded is handed in rather than asked again, because loading may finish while
// the page is being written.
void WriteErrorAndWarningBoxes(const PageStart& start, bool allLoaded) {
    WebReportsHTML& writer = start.writer;
    if (start.pageFlag == 3 || writer.IsCSV() || writer.IsSimple()) return;
    if (start.dataContext != nullptr) {
        if (start.dataContext->GetGlobalState().CollectErrors()) {
            writer.StartDiv("class=\"wr_errorbox\"");
            writer.WriteTextLine(LocalizeHtml("Errors") + Html::Literal(": "), kStyleBold);
            writer.WriteText(
                Html::Literal("Errors have occurred.  The data might be unreliable or undefined.  View <a "
                              "href=\"/webreports?page=ViewErrors\">Error</a> page for more information."));
            writer.EndDiv();
            writer.WriteLineBreak();
        }
        // A database the server switched off itself shows no computers
        // from then on, across restarts: an administrator is told on every
        // page until it is switched on again.
        if (start.user != nullptr && start.user->IsAdmin()) {
            for (const RemoteDatabaseEntry& database : start.dataContext->GetGlobalState().EnumerateRemoteDatabases()) {
                // Only a database with a recorded reason is reported; one that is disabled without
                // a reason gets no box.
                if (!database.disabled || database.disabledReason.empty()) continue;
                // The sentence is escaped together with the database name, and the link is joined
                // on afterwards as literal markup. Escaping the whole would show the link's tags
                // as text.
                writer.WriteWarningBox(
                    writer.Escaped("The database '" + database.name +
                                   "' was switched off by the web-reports server after failed connections; its "
                                   "computers are not shown.  ") +
                    Html::Literal("The <a href=\"/webreports?page=ViewErrors\">Error</a> page says why and how to "
                                  "switch it on again."));
            }
        }
    }
    // The script stands after the division, so the box is already in the document when the browser
    // runs the call.
    if (!allLoaded) {
        writer.StartDiv("id=\"wr_warningbox\" class=\"wr_warningbox\" style=\"display: none\"");
        writer.WriteTextLine(LocalizeHtml("Warnings") + Html::Literal(": "), kStyleBold);
        writer.EndDiv();
        writer.StartScript("");
        writer.WriteScriptCode("UpdateCache();\n");
        writer.EndScript();
    }
}

void WriteUserInfo(WebReportsHTML& writer, const WebReportsUser& user) {
    writer.StartDiv("id=\"wr_userinfo\"");
    writer.StartList("class=\"wr_horizontal\"");
    writer.WriteListItem(writer.ApplyFontStyle(writer.Escaped(user.GetName()), kStyleBold) + Html::Literal(" | "));
    URLParameters preferences;
    preferences.AddValue("page", "EditUserDefault");
    writer.WriteListItem(writer.MakeParametersLink(LocalizeText("Preferences"), preferences, "class=\"wr_top_menu\"") +
                         Html::Literal(" | "));
    // A logout is a posted form: a link that another site could place would
    // end the session.
    writer.WriteListItem(Html::Literal("<form method=\"POST\" action=\"/webreports\" class=\"wr_logout_form\">") +
                         writer.MakeHiddenInput("LogoutRequest", "1") +
                         Html::Literal("<input type=\"submit\" class=\"wr_top_menu\" id=\"wr_logout\" value=\"") +
                         writer.EscapedAttribute(LocalizeText("Logout")) + Html::Literal("\"></form>"));
    writer.EndList();
    // The version line belongs to the normal output alone; the division around it is closed in
    // either case.
    if (writer.IsNormal()) {
        writer.StartDiv("id=\"wr_version\"");
        writer.WriteEscapedText(LocalizeTextWithArgument("version {version}", Version()));
        writer.EndDiv();
    }
    writer.EndDiv();
}

}  // namespace

std::string GetUserStylesheet(const WebReportsUser& user) { return user.GetSetting("Stylesheet"); }

void WritePageBodyStart(const PageStart& start) { WritePageStart(start); }

namespace {

// Everything before the body, unless a head was written already (a
// scheduled run's report writes its own head and text before the page).
void WriteDocumentHead(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, std::string_view stylesheetURL,
                       std::string_view title, const CookieJar* cookies, std::string_view baseURL) {
    // From the head phase on, the whole function does nothing: the style sheet, scripts and base
    // address of a later call are dropped, and those of the first head stay in force.
    if (writer.GetDocumentPhase() >= HTMLWriter::kInHead) return;
    writer.WriteDoctype();
    writer.StartHTML();
    writer.StartHead();
    // Relative links of the page (a saved report's own files) resolve
    // against the base address.
    if (!baseURL.empty()) writer.WriteBase(baseURL);
    // The base element comes before the style sheets and scripts so that their relative addresses
    // resolve against it too. Title and styles are written only if the document really is in its
    // head at this point.
    if (writer.GetDocumentPhase() == HTMLWriter::kInHead) {
        writer.WriteTitleAndStylesheets(stylesheetURL, title);
        WriteUIStyleBlock(writer, cookies);
    }
    scripts.Write(writer);
    writer.EndHead();
}

}  // namespace

void WritePageHead(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const AttributeScript& onload,
                   const HtmlAttributes& bodyAttributes, std::string_view stylesheetURL, std::string_view title,
                   const CookieJar* cookies, std::string_view baseURL) {
    // The body is started even when the head was skipped, which is how a page goes on after the
    // overload without a body has written the head early.
    WriteDocumentHead(writer, scripts, stylesheetURL, title, cookies, baseURL);
    writer.StartBody(onload, bodyAttributes);
}

void WritePageHead(WebReportsHTML& writer, JavaScriptIncludeList& scripts, std::string_view title,
                   std::string_view baseAddress) {
    // Both arms give a std::string, a temporary that lives until the call returns, so the view
    // passed on stays valid. Null cookies keep the layout rules out.
    WriteDocumentHead(writer, scripts, writer.IsPrintable() ? Configuration().GetStylesURL() + "printable.css" : "",
                      title, nullptr, baseAddress);
}

void WritePageEnd(WebReportsHTML& writer) { writer.EndDocument(); }

void WriteUIStyleBlock(WebReportsHTML& writer, const CookieJar* cookies) {
    // Printable, simple, login and error pages pass no cookies or never come here, so only the
    // normal frame follows the user's saved layout.
    if (writer.IsCSV() || cookies == nullptr || !cookies->HasCookie("wruistyle")) return;
    std::vector<std::string> fields = LayoutFields(cookies->GetCookie("wruistyle").GetValue());
    // The values come from the browser and go into a style element, so each one is escaped.
    // Cutting comes first, so the fields counted below are those of the cookie itself.
    for (std::string& field : fields) field = writer.Escaped(field).Markup();
    writer.WriteText(Html::Literal("<style type=\"text/css\">"));
    writer.WriteText(Html::Literal("\n<!--\n"));
    // With "1,1,0,1,0,400" the left bar is shown, the actions and history boxes are open, the
    // favorites box is closed and the height is "400". The fifth field is not read, but it must be
    // there for the count to fit.
    if (fields.size() == 6) {
        const std::string& height = fields[5];
        WriteLayoutStyles(writer, FieldIsOn(fields[0]), height);
        WriteBoxDisplayStyle(writer, FieldIsOn(fields[1]), "wr_reportactions");
        WriteBoxDisplayStyle(writer, FieldIsOn(fields[2]), "wr_reportfavorites");
        WriteBoxDisplayStyle(writer, FieldIsOn(fields[3]), "wr_reporthistory");
        WriteDataPageHeight(writer, height);
    }
    writer.WriteText(Html::Literal("\n-->\n"));
    writer.WriteText(Html::Literal("</style>"));
}

// The modes are tested in a fixed order, CSV first, so a writer that answers to several of them
// takes the earliest branch.
void WritePageStart(const PageStart& start) {
    WebReportsHTML& writer = start.writer;
    // The escaped title is for text in the body. The head, the download name and the history take
    // the plain start.title, as escaping it here as well would show entities to the reader.
    const Html title = writer.Escaped(start.title);
    const bool allLoaded = AllDatabasesLoaded(start);
    const std::string userStylesheet = start.user != nullptr ? GetUserStylesheet(*start.user) : std::string();
    if (writer.IsCSV()) {
        // The download is named after the page, unless the request named it
        // (a saved report by its own name).
        if (writer.GetDownloadName().empty()) writer.SetDownloadName(start.title);
        writer.WriteText(title);
        writer.WriteLineBreak();
        writer.WriteLineBreak();
        return;
    }
    // The user's own style sheet and the layout cookie are left out here, so the look does not
    // depend on who asked for the page.
    if (writer.IsPrintable() || writer.GetOmitHTTPHead()) {
        WritePageHead(writer, start.scripts, start.onload, "", Configuration().GetStylesURL() + "printable.css",
                      start.title, nullptr, start.baseAddress);
        writer.WriteTextLine(title);
        // No division was opened in this branch, so the page's end has none to close.
        writer.SetOpenFrameDivisions(0);
    } else if (writer.IsSimple()) {
        WritePageHead(writer, start.scripts, start.onload, "", userStylesheet, start.title, nullptr, start.baseAddress);
        writer.StartDiv("id=\"wr_simpleBody\"");
        writer.SetOpenFrameDivisions(1);
        writer.WriteTextLine(title);
    } else {
        // The scripts have to be in the list before WritePageHead writes it; added later they
        // would not reach the page.
        start.scripts.Include(HeaderScript());
        if (!allLoaded) {
            start.scripts.Include(JavaScriptIncludeList::kCreateRequest);
            start.scripts.Include(JavaScriptIncludeList::kUpdateCache);
        }
        // The page's own onload script comes first and the frame's call after it.
        WritePageHead(writer, start.scripts, start.onload + "OnBodyLoad();", "onresize=\"OnBodyResize();\"",
                      userStylesheet, start.title, start.cookies, start.baseAddress);
        writer.StartDiv("id=\"wr_bodyDiv\"");
        // Counts wr_bodyDiv alone. WritePageHeader raises the number to 4 once its divisions are
        // open, and if it returns early the 1 still matches what was written.
        writer.SetOpenFrameDivisions(1);
        WritePageHeader(writer, start, title);
    }
    WriteErrorAndWarningBoxes(start, allLoaded);
}

void WritePageHeader(WebReportsHTML& writer, const PageStart& start, const Html& escapedTitle) {
    if (writer.GetDocumentPhase() > HTMLWriter::kInBody) return;
    writer.BeginPageHeader();
    writer.StartDiv("id=\"wr_header\"");
    writer.StartDiv("id=\"wr_headertitle\"");
    writer.EndDiv();
    if (start.user != nullptr) WriteUserInfo(writer, *start.user);
    // A missing user counts as read-only and not as an administrator, which gives the shortest
    // menu.
    WriteNavigation(writer, start.user != nullptr && start.user->IsAdmin(),
                    start.user == nullptr || start.user->IsReadOnly());
    writer.EndDiv();
    writer.WriteText(Html::Literal("<b id=\"wr_logospacer\"></b>"));
    writer.StartDiv("id=\"wr_mainpage\"");
    writer.StartDiv("id=\"wr_leftbar\"");
    if (start.dataContext != nullptr && start.user != nullptr) {
        // Stands in for missing parameters so that the boxes can take a reference; being static
        // and const, it is shared by all requests.
        static const URLParameters kNoParameters;
        const URLParameters& parameters = start.parameters != nullptr ? *start.parameters : kNoParameters;
        // Only the lowest bit decides whether the box appears; the other bits go on to the box. A
        // mask of 18 (filter 2 and CSV 16) has that bit clear and shows it, while the default mask
        // of 1 hides it.
        if ((start.actionMask & kActionNoBox) == 0) {
            WriteReportActionsBox(writer, parameters, *start.dataContext, *start.user, start.actionMask);
            writer.WriteText(Html::Literal("<b class=\"wr_spacer\"></b>"));
        }
        WriteFavoritesBox(writer, *start.dataContext, *start.user);
        writer.WriteText(Html::Literal("<b class=\"wr_spacer\"></b>"));
        // Gets the plain title, not escapedTitle, because the history box does its own escaping.
        WriteHistoryBox(writer, *start.dataContext, parameters, start.title, start.recordInHistory,
                        start.navigationHistoryIndex);
    }
    writer.EndDiv();
    writer.StartDiv(
        "id=\"wr_togglebar\" onclick=\"ToggleLeftBar()\" onmouseover=\"LeftToggleBarOn();\" "
        "onmouseout=\"LeftToggleBarOff();\"");
    writer.EndDiv();
    // This division is opened and closed within the one piece of markup, so it does not enter the
    // count of open divisions.
    writer.WriteText(
        Html::Literal("<div id=\"wr_titlediv\"><b class=\"wr_line1\"></b><b class=\"wr_line2\"></b><b "
                      "class=\"wr_line3\"></b><b class=\"wr_line4\"></b><div id=\"wr_titlebar\">") +
        escapedTitle + Html::Literal(" ") + MakeHelpLink(writer, start.helpTopic) +
        Html::Literal("</div><b class=\"wr_line4\"></b><b class=\"wr_line3\"></b><b class=\"wr_line2\"></b><b "
                      "class=\"wr_line1\"></b></div>"));
    writer.StartDiv("id=\"wr_content\"");
    writer.StartDiv("id=\"wr_datapage\"");
    // Still open here are wr_bodyDiv, wr_mainpage, wr_content and wr_datapage. A division added to
    // or taken from the frame has to change this number, or the page's end closes the wrong
    // amount.
    writer.SetOpenFrameDivisions(4);
    writer.EndPageHeader();
}

void WriteNavigation(WebReportsHTML& writer, bool isAdministrator, bool isReadOnly) {
    writer.StartDiv("id=\"wr_navigation\"");
    writer.StartList("class=\"wr_horizontal\"");
    // The entries are filtered before any is written, because the last one shown must be known: it
    // has no " | " behind it, and the table's last entry is often hidden.
    std::vector<const NavigationEntry*> shown;
    for (const NavigationEntry& entry : kNavigation) {
        if (entry.hiddenFromReadOnly && isReadOnly) continue;
        if (entry.administratorsOnly && !isAdministrator) continue;
        shown.push_back(&entry);
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
        WriteTopMenuItem(writer, shown[i]->icon, shown[i]->page, shown[i]->label, i + 1 == shown.size());
    writer.EndList();
    writer.EndDiv();
}

void WriteTopMenuItem(WebReportsHTML& writer, std::string_view iconFile, std::string_view page, std::string_view label,
                      bool isLast) {
    // The empty alt text makes screen readers pass over the icon, as the label beside it says the
    // same.
    const Html image = writer.MakeImage(iconFile, Configuration().GetImagesURL(), -1, -1, "", "alt=\"\"");
    URLParameters parameters;
    parameters.AddValue("page", std::string(page));
    // A string_view need not end in a null character, so the label is copied to a string before it
    // is passed as a C string. The copy lives until the end of this statement.
    const Html link =
        writer.MakeParametersLink(LocalizeText(std::string(label).c_str()), parameters, "class=\"wr_top_menu\"");
    writer.WriteListItem(image + Html::Literal(" ") + link + (isLast ? Html() : Html::Literal(" | ")));
}

void WriteSimplePageStart(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const AttributeScript& onload,
                          std::string_view title) {
    WritePageHead(writer, scripts, onload, "", Configuration().GetStylesURL() + Configuration().GetStylesheetName(),
                  title, nullptr, "");
}

void WriteSimplePageEnd(WebReportsHTML& writer) { writer.EndDocument(); }

// The script list is left empty and the style sheet address blank, so the outer page adds nothing
// of its own; the zero margin lets the frame reach the edges.
void WriteSandboxedFramePage(WebReportsHTML& writer, std::string_view title, const SandboxedDocument& document,
                             std::string_view sandbox) {
    const JavaScriptIncludeList scripts;
    WritePageHead(writer, scripts, "", "style=\"margin:0\"", "", title, nullptr, "");
    WriteSandboxedFrame(writer, title, document, sandbox);
    WritePageEnd(writer);
}

// No script is added here, so the caller must have put all that the page needs into the list. Two
// divisions, wr_mainpage and wr_content, stay open for WriteLoginPageEnd, and they are not entered
// in the writer's count.
void WriteLoginPageStart(WebReportsHTML& writer, JavaScriptIncludeList& scripts, const AttributeScript& onload) {
    WritePageHead(writer, scripts, onload, "", Configuration().GetStylesURL() + Configuration().GetStylesheetName(),
                  "Login", nullptr, "");
    writer.StartDiv("id=\"wr_header\"");
    writer.StartDiv("id=\"wr_headertitle\"");
    writer.EndDiv();
    writer.EndDiv();
    writer.StartDiv("id=\"wr_mainpage\"");
    writer.StartDiv("id=\"wr_content\" style=\"left: -170\"");
}

void WriteLoginPageEnd(WebReportsHTML& writer) {
    writer.EndDiv();
    writer.EndDiv();
    writer.EndDocument();
}

void WriteErrorPageStart(WebReportsHTML& writer) {
    writer.WriteDoctype();
    writer.StartHTML();
    writer.StartHead();
    if (writer.GetDocumentPhase() == HTMLWriter::kInHead)
        writer.WriteTitleAndStylesheets(Configuration().GetStylesURL() + "layout.css", "");
    writer.EndHead();
    writer.StartBody("", "");
    // If a page header was already begun when the error arose, no second frame is put inside the
    // first, and the writer's division count is left as it was.
    if (writer.GetDocumentPhase() > HTMLWriter::kInBody) return;
    writer.StartDiv("id=\"wr_bodyDiv\"");
    writer.BeginPageHeader();
    writer.StartDiv("id=\"wr_header\"");
    writer.StartDiv("id=\"wr_headertitle\"");
    writer.EndDiv();
    WriteNavigation(writer, false, true);
    writer.EndDiv();
    writer.WriteText(Html::Literal("<b id=\"wr_logospacer\"></b>"));
    writer.StartDiv("id=\"wr_mainpage\"");
    writer.StartDiv("id=\"wr_datapage\"");
    // Open here are wr_bodyDiv, wr_mainpage and wr_datapage; unlike the normal frame there is no
    // wr_content, hence 3 and not 4.
    writer.SetOpenFrameDivisions(3);
    writer.EndPageHeader();
}
