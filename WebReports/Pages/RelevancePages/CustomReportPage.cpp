#include "WebReports/Pages/RelevancePages/CustomReportPage.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/ReportLookup/ReportIdentifiers.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/RelevancePages/PatchelFilesPage.h"
#include "WebReports/Pages/RelevancePages/RelevancePages.h"
#include "WebReports/Pages/RelevancePages/SiteFilePaths.h"
#include "WebReports/Web/Frame/PageBoxes.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/SandboxedFrame.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

std::mutex editorLock;
PageHandler installedEditor;

void ServeCustomReportEditor(PageContext& context) {
    PageHandler editor;
    {
        std::lock_guard lock(editorLock);
        editor = installedEditor;
    }
    if (editor)
        editor(context);
    else
        WriteNotAvailablePage(context, "CustomReport");
}

// Why the user may not see the report; empty when it may be shown. A user
// who is not an administrator sees the custom reports saved by that user or
// by an administrator, or any while the server allows it; but a report not
// open to the user (IsReportOpenToUser: a private report of the reporting
// database stays its owner's, whatever the setting, as the stored-report
// lists keep it) is refused. A site's reports are the site's content and
// carry no owner's privacy.
}  // namespace

std::string CustomReportRefusal(PageContext& context, const WebReport& report) {
    std::string refusal;
    if (report.type != WebReport::kCustom) refusal = "The selected report is not a custom report.";
    if (!IsReportOpenToUser(report, context.user)) return "You do not have privileges to view this report.";
    if (!context.user.IsAdmin() && !WebReportsConfiguration::Instance().GetAllowUserViewCustom() &&
        report.username != context.user.GetName()) {
        WebReportsUser owner = WebReportsUser::ForName(report.username);
        context.dataContext.GetReportingDatabase().GetUserInfo(owner);
        if (!owner.IsAdmin()) refusal = "You do not have privileges to view this report.";
    }
    return refusal;
}

namespace {

// Whether the report's HTML may run inside this page, with the viewer's
// login: only for the user whose HTML it is (who wrote it, or whose it became
// by an edit of their own), logged in by the browser's own session. A site's
// report, another user's HTML (a copy stored by the viewer, another user's
// edit), an import, a report stored before authors were kept, or any report
// opened through a mailed link's code is shown in a sandboxed frame instead.
bool RunsAsPartOfPage(const PageContext& context, const WebReportID& id, const WebReport& report) {
    if (IsSessionReport(id) || context.user.IsLoginBySavedReportCode()) return false;
    const std::string& viewer = context.user.GetName();
    return !viewer.empty() && !report.htmlAuthor.empty() && SameUserName(report.htmlAuthor, viewer);
}

}  // namespace

void InstallCustomReportEditor(PageHandler editor) {
    std::lock_guard lock(editorLock);
    installedEditor = std::move(editor);
}

void ServeCustomReport(PageContext& context) {
    if (context.parameters.HasParameter("EditReport")) {
        ServeCustomReportEditor(context);
        return;
    }
    URLParameters parameters(context.parameters);
    const std::string identifier = parameters.HasParameter("CustomReportID") ? parameters.GetValue("CustomReportID")
                                                                             : parameters.GetValueOrEmpty("ReportID");
    const WebReportID id = ResolveReportIdentifier(context.dataContext, context.user, identifier);
    const std::int32_t navigationIndex = parameters.TakeIntOrDefault("navHistoryIndex", -1);
    // The frame's report actions (configure, store, CSV, printable, e-mail)
    // post these parameters back with their own added: they name this page.
    parameters.Remove("page");
    parameters.AddValue("page", "CustomReport");

    WebReportsHTML& writer = context.writer;
    writer.WriteHTMLResponseHead();
    WebReport report;
    const bool found = FindWebReport(context.dataContext, id, report);
    const std::string refusal = found ? CustomReportRefusal(context, report) : std::string();
    if (!found || !refusal.empty()) {
        // A refusal and its title are not translated; the texts of a
        // missing report are.
        JavaScriptIncludeList scripts;
        WritePageBodyStart(PageStart{writer, &context.dataContext, context.pageFlag, &context.user, &context.cookies,
                                     &parameters, scripts, "",
                                     found ? "Single Custom Report" : LocalizeText("Single Custom Report"), 0,
                                     navigationIndex, kActionNoBox, true});
        writer.WriteRedTextLine(found ? refusal : LocalizeText("The report could not be found."));
        writer.EndReportPage();
        return;
    }

    JavaScriptIncludeList scripts;
    scripts.Include(JavaScriptIncludeList::kCreateRequest);
    scripts.Include(JavaScriptIncludeList::kEvaluateString);
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    // Only the reporting database's reports can be configured (edited); a
    // site's report is the site's content.
    const std::int32_t actions =
        kActionFilter | kActionStore | kActionPrintable | kActionEmail | (IsSessionReport(id) ? 0 : kActionConfigure);
    const std::string base = context.dataContext.GetWebReportURL(id, parameters.GetHost());
    WritePageBodyStart(PageStart{writer, &context.dataContext, context.pageFlag, &context.user, &context.cookies,
                                 &parameters, scripts, "", report.name, 0, navigationIndex, actions, true, base});
    WriteActiveFilterBox(writer, context.parameters, context.dataContext);
    // The body is the operator's HTML, shown as written to its author; only
    // its relevance instructions are replaced, by their answers for this
    // user. Anyone else gets it sanitized, without its scripts.
    // A body without an instruction is its own expansion: it needs neither
    // a second copy nor a turn of the evaluators' lock.
    std::string body = report.data.find("<?") == std::string::npos
                           ? std::move(report.data)
                           : ExpandRelevanceInstructions(context.dataContext, report.data);
    // A CSV export is a download of the text. A page rendered into a file (a
    // mail's body, an archived run, its PDF) follows the same rule as the page
    // for the user it is rendered for: raw only when the HTML is that user's.
    if (writer.IsCSV() || RunsAsPartOfPage(context, id, report)) {
        writer.WriteDocument(body);
    } else {
        // The stored copy (where the body is an expansion of it) is let go
        // of while the frame is made: a view of a large report holds it once.
        std::string().swap(report.data);
        const std::string stylesheet = WebReportsConfiguration::Instance().GetStylesURL() + "reports.css";
        // A site's report names the site's files, which come inside it as a
        // description's do (the frame's requests carry no login).
        ForeignFileReader files;
        std::string filesVersion;
        if (id.Site && id.DatabaseID) {
            const FileLocation folder = context.dataContext.GetSiteFolder(*id.DatabaseID, *id.Site);
            if (!folder.IsEmpty()) {
                files = SitePictureReader(folder, std::string());
                filesVersion = SiteFilesVersion(folder);
            }
        }
        WriteSandboxedFrame(
            writer, report.name,
            MakeSandboxedDocument(
                writer, std::move(body),
                ForeignFrame{base, stylesheet, ServerOrigins(), context.user.GetName(),
                             LocalizeText("This report's scripts run only for its author: it is shown here without "
                                          "them, and without the charts and live answers they would make."),
                             std::move(files), std::move(filesVersion)}));
    }
    writer.EndReportPage();
}
