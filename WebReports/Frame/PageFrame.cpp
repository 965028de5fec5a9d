/*
 * Writes the HTML around a page's content: the document head, the header bar with its menu, the
 * opening divisions, and the end of the document. The page starts share one head writer that does
 * nothing once a head has been begun, so WritePageHead can run before WritePageBodyStart. The
 * output mode decides how much frame is written, from none in CSV to the full header and title
 * bar. Divisions left open for the content are counted on the writer, while the login page closes
 * its own.
 */
#include "WebReports/Frame/PageFrame.h"

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Configuration/WebReportsConfiguration.h"
#include "WebReports/Context/WebReportsDataContext.h"
#include "WebReports/Html/JavaScriptIncludeList.h"
#include "WebReports/Html/WebReportsHTML.h"
#include "WebReports/Users/WebReportsUser.h"

namespace {

// One menu item: page goes into the link's query and label is the text to localize. The two flags
// are tested separately. A read-only user does not see Create and Schedule, and a user who is not
// an administrator does not see Database.
struct NavigationEntry {
    const char* page;
    const char* label;
    bool hiddenFromReadOnly;
    bool administratorsOnly;
};

constexpr NavigationEntry kNavigation[] = {
    {"Main", "Overview", false, false},         {"StoredReport", "Reports", false, false},
    {"CreateNewReport", "Create", true, false}, {"ScheduledActivity", "Schedule", true, false},
    {"EmailOptions", "Email", false, false},    {"UserMgmt", "Users", false, false},
    {"Settings", "Database", false, true},
};

// The header can still show a version when the shared instance throws: a freshly constructed
// configuration is asked instead. An exception from that second attempt is passed on.
std::string Version() {
    try {
        return WebReportsConfiguration::Instance().GetVersion();
    } catch (...) {
        return WebReportsConfiguration().GetVersion();
    }
}

void WriteDocumentHead(WebReportsHTML& writer, JavaScriptIncludeList& scripts, std::string_view title,
                       std::string_view extraStylesheet, std::string_view baseAddress) {
    // A page rendered after a head of its own (WritePageHead: a scheduled
    // run's report) keeps that head.
    if (writer.GetDocumentPhase() >= HTMLWriter::kInHead) return;
    writer.WriteDoctype();
    writer.StartHTML();
    writer.StartHead();
    // Relative links of the page (a saved report's own files) resolve
    // against the base address.
    if (!baseAddress.empty()) writer.WriteRaw("<BASE HREF=\"" + writer.EscapeAttribute(baseAddress) + "\">\n");
    writer.WriteTitleAndStylesheets(extraStylesheet, title);
    // The list is written at this point, so scripts the page needs in its head must have been
    // added before the page start is called.
    scripts.Write(writer);
    writer.EndHead();
}

// Without a user only the empty title division is written. Every division opened here is closed
// again, so the bar does not add to the count of open ones.
void WriteHeaderBar(WebReportsHTML& writer, const WebReportsUser* user) {
    writer.StartDiv("id=\"wr_header\"");
    writer.StartDiv("id=\"wr_headertitle\"");
    writer.EndDiv();
    if (user != nullptr) {
        writer.StartDiv("id=\"wr_userinfo\"");
        writer.StartList("class=\"wr_horizontal\"");
        // List items are written as markup, as the form below shows, so the name has to be escaped
        // first.
        writer.WriteListItem(writer.EscapeText(user->GetName()));
        // A logout is a posted form: a link another site could place would
        // end the session.
        writer.WriteListItem("<form method=\"POST\" action=\"/webreports\" class=\"wr_logout_form\">" +
                             writer.MakeHiddenInput("LogoutRequest", "1") +
                             "<input type=\"submit\" class=\"wr_top_menu\" id=\"wr_logout\" value=\"" +
                             writer.EscapeAttribute(LocalizeText("Logout")) + "\"></form>");
        writer.EndList();
        writer.StartDiv("id=\"wr_version\"");
        writer.WriteEscapedText(LocalizeTextWithArgument("Version {version}", Version()));
        writer.EndDiv();
        writer.EndDiv();
        writer.StartDiv("id=\"wr_navigation\"");
        writer.StartList("class=\"wr_horizontal\"");
        for (const NavigationEntry& entry : kNavigation) {
            if (entry.hiddenFromReadOnly && user->IsReadOnly()) continue;
            if (entry.administratorsOnly && !user->IsAdmin()) continue;
            writer.WriteListItem(writer.MakeLink(std::string("/webreports?page=") + entry.page,
                                                 LocalizeText(entry.label), "class=\"wr_top_menu\""));
        }
        writer.EndList();
        writer.EndDiv();
    }
    writer.EndDiv();
}

}  // namespace

void WritePageBodyStart(const PageStart& start) {
    WebReportsHTML& writer = start.writer;
    // Returns before the head as well, so CSV output contains no markup from the frame.
    if (writer.IsCSV()) return;
    if (writer.IsPrintable()) {
        WriteDocumentHead(writer, start.scripts, start.title, "/css/vntreports/printable.css", start.baseAddress);
        writer.StartBody(start.onload, "");
        writer.WriteHeading2(writer.EscapeText(start.title));
        return;
    }
    WriteDocumentHead(writer, start.scripts, start.title, "", start.baseAddress);
    writer.StartBody(start.onload, "");
    if (writer.IsSimple()) {
        writer.StartDiv("id=\"wr_simpleBody\"");
        writer.SetOpenFrameDivisions(1);
        return;
    }
    writer.BeginPageHeader();
    // Opened within the page header but not closed there; it stays open around the whole page.
    writer.StartDiv("id=\"wr_bodyDiv\"");
    WriteHeaderBar(writer, start.user);
    writer.EndPageHeader();
    writer.StartDiv("id=\"wr_mainpage\"");
    writer.StartDiv("id=\"wr_content\"");
    writer.StartDiv("id=\"wr_titlediv\"");
    writer.WriteText("<span id=\"wr_titlebar\">" + writer.EscapeText(start.title) + "</span>");
    writer.EndDiv();
    // The error banner needs a data context, and a pageFlag of 3 suppresses it.
    if (start.pageFlag != 3 && start.dataContext != nullptr) {
        writer.WriteErrorBox(start.dataContext->GetGlobalState().GetErrorBanner());
    }
    writer.StartDiv("id=\"wr_datapage\"");
    // Four divisions are still open: wr_bodyDiv, wr_mainpage, wr_content and wr_datapage. The
    // number has to change along with the divisions above; the simple layout leaves just one open.
    writer.SetOpenFrameDivisions(4);
}

void WritePageHead(WebReportsHTML& writer, JavaScriptIncludeList& scripts, std::string_view title,
                   std::string_view baseAddress) {
    // Picks the printable stylesheet itself, because the one WritePageBodyStart passes later no
    // longer has an effect.
    WriteDocumentHead(writer, scripts, title, writer.IsPrintable() ? "/css/vntreports/printable.css" : "", baseAddress);
}

void WritePageEnd(WebReportsHTML& writer) { writer.EndDocument(); }

// Leaves wr_mainpage and wr_content open without recording them on the writer, so it must be
// paired with WriteLoginPageEnd, which closes both before ending the document.
void WriteLoginPageStart(WebReportsHTML& writer, JavaScriptIncludeList& scripts, std::string_view onload) {
    WriteDocumentHead(writer, scripts, LocalizeText("Login"), "", "");
    writer.StartBody(onload, "");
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
