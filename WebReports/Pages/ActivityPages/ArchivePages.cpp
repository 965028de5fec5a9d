#include "WebReports/Pages/ActivityPages/ArchivePages.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/RelativeLocation.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ScheduledActivityStore.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/ReportLookup/ReportIdentifiers.h"
#include "WebReports/Data/ScheduledActivities/ScheduledActivity.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/PDFMaker/PDFMakerTokens.h"
#include "WebReports/Pages/ActivityPages/ActivityDescription.h"
#include "WebReports/Pages/ActivityRuns/ActivityNames.h"
#include "WebReports/Pages/ActivityRuns/ActivityReports.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Frame/ErrorPages.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/SandboxedFrame.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"
#include "WebReports/Web/ReportCore/ResultTables.h"
#include "WebReports/Web/ReportCore/RowWriters.h"
#include "WebReports/Web/ReportFiles/ReportFileRoutines.h"

namespace {

bool IsArchiveFileName(const std::string& name) {
    return name == "archive.html" || name == "archive.csv" || name == "archive.dat" || name == "archive.pdf";
}

std::string LocalTime(const Instant& instant) { return FormatLongLocalDateTime(instant.GetMicroseconds() / 1000000); }

PageStart MakePageStart(PageContext& page, JavaScriptIncludeList& scripts, std::string title) {
    PageStart start{page.writer,   &page.dataContext, page.pageFlag, &page.user,
                    &page.cookies, &page.parameters,  scripts};
    start.title = std::move(title);
    start.navigationHistoryIndex = page.parameters.GetIntOrDefault("navHistoryIndex", -1);
    return start;
}

// Deletes the ticked run folders the user may delete; the message when none
// was ticked.
std::string DeleteTickedRuns(PageContext& page, URLParameters& parameters, const ScheduledActivity& activity) {
    if (!parameters.HasParameter("ArchiveID")) return LocalizeText("No archives selected for deletion.");
    const URLParameter ticked = parameters.TakeParameter("ArchiveID");
    const FileLocation folder = activity.GetArchiveFolderLocation();
    for (const std::string& value : ticked.GetValues()) {
        const FileLocation run = ResolveRelativeLocation(folder, value.c_str());
        if (run == folder) continue;
        if (!page.user.IsAdmin() && activity.GetUsername() != page.user.GetName()) continue;
        try {
            DeleteDirectoryTree(run);
        } catch (const DirectoryNotFoundError& error) {
            LogDebugLine("Could not delete directory \"" + run.str() + "\": " + std::to_string(error.GetCode()));
        }
    }
    return std::string();
}

// One run folder of an activity's archive: the archive file it holds ("" for
// none) and the size of everything in it.
struct ArchiveRun {
    std::string folder;
    std::string archiveName;
    FileItem archive;
    std::uint64_t folderSize = 0;
};

struct ArchiveCells {
    WebReportsHTML& writer;
    const ScheduledActivity& activity;
};
using ArchiveTable = ColumnTable<ArchiveRun, ArchiveCells>;

// The run folders' columns: the check box, the archive file's link, its
// creation and last-write time and size, and the folder's size.
const ArchiveTable& ArchiveColumns() {
    using Cells = ArchiveCells;
    static const ArchiveTable columns({
        {ColumnKind::kCheckbox,
         "",
         false,
         [](const Cells& c, const ArchiveRun& run) {
             return c.writer.MakeCheckbox(Html(), "ArchiveID", run.folder, "ArchiveIDID", false, "");
         },
         {}},
        {ColumnKind::kName,
         "Filename",
         false,
         [](const Cells& c, const ArchiveRun& run) {
             const std::string address =
                 "/webreports?page=ArchiveFile&" +
                 BuildQueryPair("ArchiveSubDir", c.activity.GetArchiveFolder() + "\\" + run.folder) + "&" +
                 BuildQueryPair("ArchiveFile", run.archiveName);
             return c.writer.MakeLink(address, run.archiveName);
         },
         {}},
        {ColumnKind::kCreationTime,
         "Creation Time",
         false,
         [](const Cells& c, const ArchiveRun& run) {
             std::string created;
             try {
                 created = LocalTime(GetFileCreationTime(run.archive.GetLocation()));
             } catch (const FileItemError&) {}
             return c.writer.Escaped(created);
         },
         {}},
        {ColumnKind::kLastReportTime,
         "Modification Time",
         false,
         [](const Cells& c, const ArchiveRun& run) {
             return c.writer.Escaped(LocalTime(run.archive.GetLastWriteTime()));
         },
         {}},
        {ColumnKind::kDownloadSize,
         "File Size",
         false,
         [](const Cells& c, const ArchiveRun& run) { return c.writer.Escaped(FormatByteSize(run.archive.GetSize())); },
         {}},
        {ColumnKind::kCount,
         "Archive Size",
         false,
         [](const Cells& c, const ArchiveRun& run) { return c.writer.Escaped(FormatByteSize(run.folderSize)); },
         {}},
    });
    return columns;
}

// Every run folder of the activity, each walked for its size.
std::vector<ArchiveRun> ListArchiveRuns(const FileLocation& folder, const std::vector<std::string>& runs) {
    std::vector<ArchiveRun> listed;
    for (const std::string& run : runs) {
        ArchiveRun& entry = listed.emplace_back();
        entry.folder = run;
        const FileLocation runFolder = FileLocation::FileLocationJoin(folder, run.c_str());
        for (const std::string& name : ListFolderNames(false, runFolder)) {
            const FileLocation path = FileLocation::FileLocationJoin(runFolder, name.c_str());
            FileItem item;
            try {
                item = FileItem::FileItemAt(path);
                entry.folderSize += item.GetSize();
            } catch (const DebuggableException& error) {
                throw ExceptionPL("Could not stat file " + path.str() + " : " + error.what());
            }
            if (IsArchiveFileName(name)) {
                entry.archiveName = name;
                entry.archive = item;
            }
        }
    }
    return listed;
}

void WriteRunFolders(PageContext& page, URLParameters& parameters, const ScheduledActivity& activity,
                     std::int32_t resultPage, const std::string& deletion) {
    WebReportsHTML& writer = page.writer;
    writer.WriteTextLine(writer.Escaped(LocalizeText("Archives: ")), kStyleBold);
    writer.WriteErrorBox(writer.Escaped(deletion));
    const FileLocation folder = activity.GetArchiveFolderLocation();
    const FileLocation root = WebReportsConfiguration::Instance().GetArchivePath();
    const std::vector<std::string> runs =
        LiesInsideFolder(root, folder) ? ListFolderNames(true, folder) : std::vector<std::string>();
    if (runs.empty()) {
        writer.WriteTextLine(writer.Escaped(LocalizeText("No archives found.")));
        return;
    }
    const std::vector<ArchiveRun> listed = ListArchiveRuns(folder, runs);
    std::uint64_t total = 0;
    for (const ArchiveRun& run : listed) total += run.folderSize;
    writer.StartReportsForm("POST", "", "", "");
    writer.WriteHiddenInput("page", "SingleScheduledActivity");
    writer.WriteHiddenInput("ScheduledID", activity.GetID());
    writer.WriteHiddenInput("DeleteSubmit", "1");
    WriteFormTokenInput(writer, page.dataContext);
    const ArchiveTable& table = ArchiveColumns();
    const ReportColumnList columns =
        table.Choose({ColumnKind::kCheckbox, ColumnKind::kName, ColumnKind::kCreationTime, ColumnKind::kLastReportTime,
                      ColumnKind::kDownloadSize, ColumnKind::kCount});
    ResultTableOptions options{page.user, parameters, resultPage, "", LocalizeText("file"), LocalizeText("files")};
    options.plainHeadings = true;
    options.headingsFirst = true;
    options.tableAttributes = "width=\"100%\"";
    ResultTableWriter<ArchiveRun, ArchiveCells> parts(writer, options, table, columns, ArchiveCells{writer, activity},
                                                      listed);
    // A run without an archive is counted and shows no row.
    parts.ShowOnly([](const ArchiveRun& run) { return !run.archiveName.empty(); });
    parts.WriteHead();
    ReportProgress untracked;
    parts.WriteRows(untracked);
    writer.EndTable();
    JavaScriptIncludeList calls;
    calls.Include(JavaScriptIncludeList::kHTMLInput);
    writer.StartTable("");
    writer.StartRow("");
    writer.StartCell("");
    writer.WriteButton(LocalizeText("Select All"), calls.SetAllCheckboxesCall(true));
    writer.EndCell();
    writer.StartCell("");
    writer.WriteButton(LocalizeText("Clear All"), calls.SetAllCheckboxesCall(false));
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
    writer.StartTable("");
    writer.StartRow("");
    writer.StartCell("");
    writer.WriteSubmitButton(LocalizeText("Delete"));
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
    writer.EndForm();
    writer.WriteTextLine(writer.Escaped(LocalizeTextWithArgument("Total size: {x}", FormatByteSize(total))));
    writer.WriteLineBreak();
    parts.WritePaging();
}

}  // namespace

bool MayHandleActivity(const WebReportsUser& user, const ScheduledActivity& activity) {
    return user.IsAdmin() || activity.GetUsername() == user.GetName();
}

Instant GetFileCreationTime(const FileLocation& location) {
    struct statx status {};
    if (statx(AT_FDCWD, location.GetSystemPath().c_str(), 0, STATX_BTIME | STATX_MTIME, &status) != 0)
        throw FileItemError(0);
    const statx_timestamp& time = (status.stx_mask & STATX_BTIME) != 0 ? status.stx_btime : status.stx_mtime;
    return Instant(time.tv_sec * 1000000 + time.tv_nsec / 1000);
}

namespace {

// Whether the run's folder is the user's own and holds no run of a report
// the user may no longer open: see MayViewArchiveFolder. One walk over the
// activities that archive there.
bool IsOwnOpenArchiveFolder(WebReportsDataContext& context, const WebReportsUser& user, const FileLocation& runFolder) {
    const FileLocation parent = runFolder.GetDirectory();
    bool own = false;
    for (const ScheduledActivity& activity :
         context.GetReportingDatabase().GetScheduledActivityStore().EnumerateActivities(user.GetName(), false)) {
        if (!activity.HasArchiveOutput() || !(activity.GetArchiveFolderLocation() == parent)) continue;
        // The user's own activity archives there, and no other user's does
        // (a folder two users' activities shared before folders were checked
        // at every save holds runs of both, and no run says whose it is).
        if (activity.GetUsername() != user.GetName()) return false;
        own = true;
        // Its runs hold a stored report's name and output, which the user may
        // no longer see once the report is not open to the user; a report
        // that is gone leaves the runs as they are.
        if (activity.GetType() != ScheduledActivity::kStoredReport) continue;
        std::optional<ActivityReport> found;
        if (FindActivityReport(context, user, activity.GetTypeParameters(), found) == ActivityReportAccess::kNotOpen)
            return false;
    }
    return own;
}

}  // namespace

bool MayViewArchiveFolder(WebReportsDataContext& context, const WebReportsUser& user, const FileLocation& runFolder) {
    return user.IsAdmin() || IsOwnOpenArchiveFolder(context, user, runFolder);
}

void SingleScheduledActivityPage(PageContext& page) {
    URLParameters parameters = page.parameters;
    const std::int32_t number = parameters.TakeIntOrDefault("ScheduledID", -1);
    const bool deleteSubmit = parameters.TakeBoolOrDefault("DeleteSubmit", false);
    const std::int32_t resultPage = parameters.TakeIntOrDefault("ResultPage", 0);
    const ScheduledActivity activity =
        page.dataContext.GetReportingDatabase().GetScheduledActivityStore().GetActivity(number);
    const std::string title = LocalizeText("Single Scheduled Activity");
    // Another user's activity is not shown: its addresses and conditions are its creator's.
    if (!MayHandleActivity(page.user, activity)) {
        WriteErrorPage(page.writer, &page.dataContext, &page.user, &page.cookies, &page.parameters, title,
                       LocalizeText("You are not authorized to view this scheduled activity."));
        return;
    }
    std::string deletion;
    if (deleteSubmit) {
        if (!CheckFormToken(page, title)) return;
        deletion = DeleteTickedRuns(page, parameters, activity);
    }
    parameters.Remove("ArchiveID");
    WebReportsHTML& writer = page.writer;
    JavaScriptIncludeList scripts;
    scripts.Include(JavaScriptIncludeList::kHTMLInput);
    writer.WriteHTMLResponseHead();
    PageStart start = MakePageStart(page, scripts, title);
    parameters.Remove("navHistoryIndex");
    WritePageBodyStart(start);
    WriteActivityHold(writer, page.dataContext.GetGlobalState());
    // The scheduler keeps a run's failure with its activity.
    const std::string failure = activity.GetOption("LastRunFailure");
    if (!failure.empty())
        writer.WriteErrorBox(writer.Escaped(LocalizeTextWithArgument("The last run failed: {x}", failure)));
    WriteActivitySummaryTable(writer, activity);
    writer.WriteLineBreak();
    WriteActivityTrigger(writer, activity);
    try {
        WriteActivityReportLink(writer, page.dataContext, page.user, activity);
        writer.WriteLineBreak();
        WriteActivityOptions(writer, page.user, activity);
    } catch (const NoSuchReportID&) {
        writer.WriteErrorBox(writer.Escaped(LocalizeText("NoSuchReportID Error")));
    }
    writer.WriteTextLine(writer.MakeLink(
        "/webreports?page=EditScheduledActivity&ActivityID=" + std::to_string(activity.GetID()) + "-", "[Edit]"));
    writer.WriteLineBreak();
    if (activity.HasArchiveOutput()) WriteRunFolders(page, parameters, activity, resultPage, deletion);
    writer.EndReportPage();
}

namespace {

// Whether the archived page holds a frame of someone else's content as
// servers before the sanitizer wrote it: with its scripts.
bool HoldsScriptedForeignFrame(std::string_view content) {
    return content.find(std::string("sandbox=\"") + kOwnPageFrameSandbox + "\"") != std::string_view::npos;
}

// How an archived report's HTML is answered: in a sandboxed frame of a page of
// this server (to a user's browser), or as the document itself (to the PDF
// maker, which prints the page and is no user's session).
enum class ArchiveAnswer { kFramed, kDocument };

// An archived CSV or PDF report is saved under its activity's name and its
// run's folder (the run's time), "export" when no activity archives there.
std::string ArchiveDownloadName(PageContext& page, const FileLocation& runFolder) {
    const FileLocation parent = runFolder.GetDirectory();
    for (const ScheduledActivity& activity :
         page.dataContext.GetReportingDatabase().GetScheduledActivityStore().EnumerateActivities(
             page.user.GetName(), !page.user.IsAdmin())) {
        if (!activity.HasArchiveOutput() || !(activity.GetArchiveFolderLocation() == parent)) continue;
        return GetActivityName(page.dataContext, page.user, activity) + " " + runFolder.GetLeafName();
    }
    return std::string();
}

void ServeArchiveFile(PageContext& page, ArchiveAnswer answer) {
    WebReportsHTML& writer = page.writer;
    const std::string fileName = page.parameters.GetValueOrEmpty("ArchiveFile");
    const std::string subFolder = page.parameters.GetValueOrEmpty("ArchiveSubDir");
    WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
    const FileLocation root = configuration.GetArchivePath();
    const FileLocation runFolder = ResolveRelativeLocation(root, subFolder.c_str());
    const FileLocation file = ResolveRelativeLocation(runFolder, fileName.c_str());
    const std::string title = LocalizeText("Archived Report");
    // Neither a name nor a link leads out of the archive root.
    if (root.IsEmpty() || !LiesInsideFolder(root, file) ||
        !MayViewArchiveFolder(page.dataContext, page.user, runFolder)) {
        WriteErrorPage(writer, &page.dataContext, &page.user, &page.cookies, &page.parameters, title,
                       LocalizeText("You are not authorized to view this report."));
        return;
    }
    if (fileName.size() > 3) {
        const std::string suffix = fileName.substr(fileName.size() - 3);
        if (suffix == "csv") {
            writer.SetOutputMode(kOutputCSV);
            writer.SetDownloadName(ArchiveDownloadName(page, runFolder));
        }
        if (suffix == "pdf") {
            writer.WriteHTTPHead("application/pdf", InlineFileDisposition(ArchiveDownloadName(page, runFolder), "pdf"));
            writer.WriteDocument(ReadWholeFile(file));
            return;
        }
    }
    std::string content;
    try {
        content = ReadWholeFile(file);
    } catch (...) {
        WriteErrorPage(writer, &page.dataContext, &page.user, &page.cookies, &page.parameters, title,
                       LocalizeText("Archived report not found."));
        return;
    }
    // The report was rendered for the activity's creator and may hold what
    // that user wrote (a custom report's scripts): whoever opens it gets it
    // in a sandbox of its own origin, never with the viewer's login. A
    // browser gets it inside a frame of this page, the PDF maker the
    // document itself, sandboxed. To its creator it is the own page, with
    // its scripts (charts); to anyone else (an administrator, for a run
    // of nobody's activity too) someone else's content, sanitized.
    const bool framed = answer == ArchiveAnswer::kFramed && !writer.IsCSV();
    if (!framed) writer.SandboxDocument();
    writer.WriteHTMLResponseHead();
    // The page as it is names the host as the browser reached it; a
    // sanitized one keeps the configured host, which is this server's
    // origin to the sanitizer.
    const auto asReached = [&] {
        const std::string host = page.parameters.GetHost();
        if (host.empty()) return;
        const std::string base = configuration.GetHostURL();
        const std::string reached = configuration.GetHostURLAsReached(host);
        const std::size_t found = content.find(base);
        if (found != std::string::npos) content.replace(found, base.size(), reached);
    };
    if (!framed) {
        asReached();
        writer.WriteDocument(content);
        return;
    }
    // The archived page keeps its own head's base address and style sheets.
    // A run archived by an older server may hold someone else's report in a
    // frame that ran its scripts: that page is shown sanitized to its
    // creator too. Past MayViewArchiveFolder the folder is the user's own
    // unless the user is an administrator.
    const bool own = !page.user.IsAdmin() || IsOwnOpenArchiveFolder(page.dataContext, page.user, runFolder);
    if (own && !HoldsScriptedForeignFrame(content)) {
        asReached();
        WriteSandboxedFramePage(writer, title, MakeOwnPageDocument(writer, content), kOwnPageFrameSandbox);
        return;
    }
    WriteSandboxedFramePage(writer, title,
                            MakeSandboxedDocument(writer, std::move(content),
                                                  ForeignFrame{"", "", ServerOrigins(), page.user.GetName(), "", {}}));
}

}  // namespace

void ArchiveFilePage(PageContext& page) { ServeArchiveFile(page, ArchiveAnswer::kFramed); }

std::vector<std::string> ArchiveFolderNamesOpenTo(WebReportsDataContext& context, const WebReportsUser& user) {
    const FileLocation root = WebReportsConfiguration::Instance().GetArchivePath();
    if (root.IsEmpty()) return {};
    std::vector<std::string> names = ListFolderNames(true, root);
    if (user.IsAdmin()) return names;
    std::vector<FileLocation> own;
    for (const ScheduledActivity& activity :
         context.GetReportingDatabase().GetScheduledActivityStore().EnumerateActivities(user.GetName(), true)) {
        if (!activity.GetArchiveFolder().empty())
            own.push_back(ResolveRelativeLocation(root, activity.GetArchiveFolder().c_str()));
    }
    std::erase_if(names, [&](const std::string& name) {
        const FileLocation folder = ResolveRelativeLocation(root, name.c_str());
        return std::find(own.begin(), own.end(), folder) == own.end();
    });
    return names;
}

void ExistingArchiveFoldersPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    writer.SetOutputMode(kOutputSimple);
    writer.WriteHTMLResponseHead();
    JavaScriptIncludeList scripts;
    WritePageBodyStart(MakePageStart(page, scripts, LocalizeText("Existing Archive Folders")));
    writer.WriteLineBreak();
    const std::vector<std::string> folders = ArchiveFolderNamesOpenTo(page.dataContext, page.user);
    if (folders.empty()) {
        writer.WriteTextLine(Html::Literal("No archive folders currently exist."));
    } else {
        writer.WriteTextLine(writer.Escaped(LocalizeText(
            "The following folder names already exist on the file system and cannot be used for a scheduled "
            "activity. ")));
        writer.StartList("");
        for (const std::string& folder : folders) writer.WriteListItem(writer.Escaped(folder));
        writer.EndList();
    }
    writer.EndReportPage();
}

void ServeArchiveFileForPDFMaker(WebReportsHTML& writer, URLParameters& parameters, WebReportsDataContext& context) {
    const std::string token = parameters.TakeValueOrEmpty(kPDFMakerTokenParameter);
    CookieJar cookies;
    const PDFMakerTokenCheck check = CheckPDFMakerToken(token, parameters.GetValueOrEmpty("ArchiveSubDir"),
                                                        parameters.GetValueOrEmpty("ArchiveFile"));
    if (check != PDFMakerTokenCheck::kAccepted) {
        // The reason goes into the answer's first line, which the maker
        // reports, so that a refused conversion says why.
        const std::string reason = DescribePDFMakerTokenRefusal(check);
        LogDebugLine("A request for an archived page was refused: " + reason);
        writer.SetHTTPStatus("403 Forbidden");
        writer.WriteResponseHead(cookies, "text/plain");
        writer.WriteDocument(LocalizeText(reason.c_str()) + "\n" +
                             LocalizeText("You are not authorized to view this report."));
        return;
    }
    WebReportsUser administrator;
    administrator.SetAdmin(true);
    PageContext page{writer, parameters, context, 0, administrator, cookies, ""};
    ServeArchiveFile(page, ArchiveAnswer::kDocument);
}
