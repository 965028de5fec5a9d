/*
 * Serves the progress of the first database loads, either as plain lines or as a page that keeps
 * itself current. ServeRefreshStore answers one page name in two roles: without "RefreshFrame" it
 * writes an outer page with two iframes that request the same page again with that parameter, and
 * with it WriteFramePage writes a frame's content. Each frame load reads the readiness flags anew
 * through ShownDatabases, and the scripts make the frames reload one another. Once the flags are
 * all set, a frame submits the request to the whole window with "RefreshDone" added, and that
 * parameter ends the cycle.
 */
#include "WebReports/Pages/RefreshPages/RefreshPagesInternal.h"

#include <vector>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"
#include "WebReports/Web/Router/PageTable.h"

namespace {

// The first store still loading, by the order the first loads finish in;
// the session cache when every flag is set.
const char* LoadingStoreText(const StoreLoadFlags& flags) {
    // Each pair is an index into the flags and the name shown for it. The position in the table
    // decides, not the index: with flags 0 and 3 set and both 1 and 4 unset, the answer is
    // "computer cache", because 4 stands before 1 here.
    static const std::pair<int, const char*> order[] = {
        {0, "user cache"},
        {3, "action site cache"},
        {4, "computer cache"},
        {6, "patchel cache"},
        {1, "property cache"},
        {9, "action result cache"},
        {11, "comments cache"},
        {13, "historical computer cache"},
        {14, "historical patchel cache"},
        {2, "property result cache"},
        {5, "analysis cache"},
        {7, "patchel result cache"},
        {8, "action cache"},
        {10, "unmanaged asset cache"},
        {12, "computer group cache"},
        {15, "dashboard cache"},
    };
    for (const auto& [flag, text] : order)
        if (!flags[static_cast<std::size_t>(flag)]) return text;
    return "the session cache";
}

// The registered databases that are switched on and that the user's filters
// accept, with their readiness flags.
std::vector<std::pair<RemoteDatabaseEntry, StoreLoadFlags>> ShownDatabases(WebReportsDataContext& data) {
    std::vector<std::pair<RemoteDatabaseEntry, StoreLoadFlags>> shown;
    for (RemoteDatabaseEntry& entry : data.GetGlobalState().EnumerateRemoteDatabases()) {
        if (entry.disabled || !data.AcceptsDatabase(entry.databaseID)) continue;
        // All flags start as false, so a store counts as not loaded unless GetLoadingStatus sets
        // its flag.
        StoreLoadFlags flags{};
        data.GetLoadingStatus(entry.databaseID, flags);
        // The entry is moved only now, after its databaseID has been used for the filter and the
        // status.
        shown.emplace_back(std::move(entry), flags);
    }
    return shown;
}

// Double buffering in the browser. When a frame has loaded, switchBuffer shows it and hides the
// other; 3 seconds later refresh reloads the other, hidden frame, which shows itself once loaded.
// The user thus keeps seeing a complete frame while the next one loads. The scripts find the
// frames by window name, so the names must match the iframes that ServeRefreshStore writes.
constexpr const char* kRefreshScripts =
    "function refresh() {\n"
    "\tvar other = (window.name == 'frame1') ? 'frame2' : 'frame1';\n"
    "\tvar frame = parent.document.getElementsByName(other)[0];\n"
    "\tif (frame) frame.contentWindow.location.reload();\n"
    "}\n"
    "function loadRefresh(seconds) {\n"
    "\tsetTimeout(refresh, seconds * 1000);\n"
    "}\n"
    "function switchBuffer() {\n"
    "\tvar frames = parent.document.getElementsByTagName('iframe');\n"
    "\tfor (var i = 0; i < frames.length; i++)\n"
    "\t\tframes[i].style.display = (frames[i].name == window.name) ? '' : 'none';\n"
    "}\n";

// Writes one of three contents: a form that submits itself when all is loaded, a progress view
// that reloads, or the same view standing still when "RefreshDone" is given. Framing is allowed
// before either response head is written, because that permission travels in the response headers.
void WriteFramePage(PageContext& context) {
    WebReportsHTML& writer = context.writer;
    // Shown inside the two frames of the refresh page.
    writer.AllowFramingBySameOrigin();
    const std::int64_t now = CurrentTimeInSeconds();
    JavaScriptIncludeList scripts;
    scripts.AddInlineScript(kRefreshScripts);
    // Kept in a variable because it is walked twice, so that the decision about being done and the
    // rows shown come from the same reading of the flags.
    const auto shown = ShownDatabases(context.dataContext);
    // Starts as true, so with no database to show the load counts as done at once.
    bool allDone = true;
    for (const auto& [entry, flags] : shown)
        for (const bool flag : flags) allDone = allDone && flag;
    const bool done = context.parameters.HasParameter("RefreshDone");
    const std::string title = LocalizeText("Session Refresh");

    // The onload script submits the form by its name, autoForm, and the target "_top" makes the
    // answer replace the whole window instead of this frame. The request's own parameters go along
    // as hidden fields. With "RefreshDone" among them this branch is not taken again, which keeps
    // the page from submitting itself forever.
    if (allDone && !done) {
        writer.WriteHTMLResponseHead();
        WritePageBodyStart(PageStart{writer, &context.dataContext, context.pageFlag, &context.user, &context.cookies,
                                     &context.parameters, scripts, "document.autoForm.submit()", title});
        writer.StartReportsForm("", "autoForm", "_top", "");
        URLParameters copy = context.parameters;
        copy.AddValue("RefreshDone", "1");
        writer.WriteHiddenRequestParameters(copy);
        writer.EndForm();
        return;
    }

    writer.WriteHTMLResponseHead();
    // Without "RefreshDone" the body shows this frame and starts the 3 second timer; with it
    // neither script is called and the frame stays as it is.
    WritePageBodyStart(PageStart{writer, &context.dataContext, context.pageFlag, &context.user, &context.cookies,
                                 &context.parameters, scripts,
                                 done ? AttributeScript() : AttributeScript("switchBuffer(); loadRefresh(3);"), title});
    writer.WriteRaw(Html::Literal("<div id=\"wr_datapage\">"));
    const std::string images = WebReportsConfiguration::Instance().GetImagesURL();
    const Html lit =
        Html::Literal("<img src=\"") + writer.EscapedAttribute(images + "on-circle.bmp") + Html::Literal("\">");
    const Html dark =
        Html::Literal("<img src=\"") + writer.EscapedAttribute(images + "off-circle.bmp") + Html::Literal("\">");
    writer.WriteRaw(Html::Literal("<table><tr>"));
    // The clock picks the lit lamp, so no state is kept between loads. Lamps are written from 3
    // down to 0: at second 10 lamp 2 is lit, the second from the left, and a load 3 seconds later
    // lights lamp 1, one place to the right. When all is loaded the four are lit together.
    for (int lamp = 3; lamp >= 0; --lamp)
        writer.WriteRaw(Html::Literal("<td>") + ((allDone || now % 4 == lamp) ? lit : dark) + Html::Literal("</td>"));
    writer.WriteRaw(Html::Literal("</tr></table>"));
    // Shows nine of the stores, while allDone looks at every flag. All rows can therefore read
    // "Done!" while the frames still go on reloading.
    static const std::pair<int, const char*> rows[] = {
        {0, "Initial user cache refresh..."},
        {3, "Initial action site cache refresh..."},
        {4, "Initial computer cache refresh..."},
        {6, "Initial patchel cache refresh..."},
        {1, "Initial property cache refresh..."},
        {9, "Initial action result cache refresh..."},
        {11, "Initial comments cache refresh..."},
        {13, "Initial historical computer cache refresh..."},
        {14, "Initial historical patchel cache refresh..."},
    };
    for (const auto& [entry, flags] : shown) {
        writer.WriteEscapedTextLine(entry.name, 5);
        writer.WriteRaw(Html::Literal("<table>"));
        for (const auto& [flag, text] : rows) {
            writer.WriteRaw(Html::Literal("<tr><td>") + writer.Escaped(LocalizeText(text)) + Html::Literal("</td>"));
            // The second cell is written only for a loaded store; a row without it is still
            // loading.
            if (flags[static_cast<std::size_t>(flag)])
                writer.WriteRaw(Html::Literal("<td>") + writer.Escaped(LocalizeText("Done!")) + Html::Literal("</td>"));
            writer.WriteRaw(Html::Literal("</tr>"));
        }
        writer.WriteRaw(Html::Literal("<tr><td>") + writer.Spaces(1) + Html::Literal("</td></tr></table>"));
    }
    writer.WriteRaw(Html::Literal("</div>"));
    writer.EndReportPage();
}

}  // namespace

void ServeRefreshStoreOnly(PageContext& context) {
    WebReportsHTML& writer = context.writer;
    writer.WriteHTMLResponseHead();
    // This asks about all databases of the global state, while the lines below cover only those
    // shown to the user. A database whose own flags are all set can therefore still be listed, as
    // refreshing the session cache. The answer "1" is the whole body, so that a caller can compare
    // it exactly.
    if (context.dataContext.GetGlobalState().AreAllDatabasesLoaded()) {
        writer.WriteRaw(Html::Literal("1"));
        return;
    }
    for (const auto& [entry, flags] : ShownDatabases(context.dataContext)) {
        // Put together as plain text; the database name is escaped with the rest of the line when
        // it is written.
        const std::string line = "Database \"" + entry.name + "\" refreshing " + LoadingStoreText(flags) +
                                 ".  This page will update when the refresh completes...";
        writer.WriteEscapedTextLine(line);
    }
}

void ServeRefreshStore(PageContext& context) {
    if (context.parameters.HasParameter("RefreshFrame")) {
        WriteFramePage(context);
        return;
    }
    WebReportsHTML& writer = context.writer;
    JavaScriptIncludeList scripts;
    writer.WriteHTMLResponseHead();
    WritePageBodyStart(PageStart{writer, &context.dataContext, context.pageFlag, &context.user, &context.cookies,
                                 &context.parameters, scripts, "", LocalizeText("Session Refresh")});
    // The other parameters are kept in the frame's address, so the frame can pass them on when it
    // submits the request to the whole window.
    URLParameters copy = context.parameters;
    copy.AddValue("RefreshFrame", "1");
    const Html source = writer.EscapedAttribute("/webreports?" + copy.ToQueryString());
    std::size_t databases = 0;
    for (const RemoteDatabaseEntry& entry : context.dataContext.GetGlobalState().EnumerateRemoteDatabases())
        if (!entry.disabled) ++databases;
    // The height grows with the databases that are switched on: one gives 230 + 35 = 265, two give
    // 495, and none gives the fixed 251.
    const Html height = Html::Number(static_cast<long long>(databases == 0 ? 251 : 230 * databases + 35));
    // Both iframes share source and size, so either can take the other's place; they differ in
    // name, and only frame1 has the double buffer class.
    const Html common = Html::Literal("src=\"") + source +
                        Html::Literal("\" frameborder=\"0\" width=\"400\" height=\"") + height + Html::Literal("\"");
    writer.WriteRaw(Html::Literal("<iframe ") + common +
                    Html::Literal(" class=\"wr_doubleBufferFrame\" name=\"frame1\"></iframe>"));
    writer.WriteRaw(Html::Literal("<iframe ") + common + Html::Literal(" name=\"frame2\"></iframe>"));
    writer.EndReportPage();
}

void InstallRefreshPages() {
    PageTable& table = PageTable::Instance();
    // The frames come back under this same name, so they need no entry of their own.
    table.SetPageHandler("RefreshStore", ServeRefreshStore);
    table.SetPageHandler("RefreshStoreOnly", ServeRefreshStoreOnly);
}
