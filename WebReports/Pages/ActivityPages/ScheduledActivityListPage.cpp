// The page "ScheduledActivity": the user's activities (every activity for an
// administrator) with paging, sortable columns and a check box per row, and
// the buttons that create, edit, enable, disable or delete the ticked ones.

#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ScheduledActivityStore.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabases.h"
#include "WebReports/Data/ScheduledActivities/WebReportsArchiveFileLocation.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/ActivityPages/ActivityDescription.h"
#include "WebReports/Pages/ActivityPages/ActivityPages.h"
#include "WebReports/Pages/ActivityPages/ActivityTakeover.h"
#include "WebReports/Pages/ActivityPages/ArchivePages.h"
#include "WebReports/Pages/ActivityRuns/ActivityNames.h"
#include "WebReports/Pages/ActivityRuns/ActivityOutputs.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Frame/ErrorPages.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/ButtonForms.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/PagingControls.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"
#include "WebReports/Web/ReportCore/ReportBase.h"
#include "WebReports/Web/ReportCore/ResultTables.h"
#include "WebReports/Web/ReportCore/RowWriters.h"

namespace {

// Picks the columns of this page from all that ScheduledActivityColumns() offers.
// ScheduledActivityPage hands this one list to the sorting, the table context and the table
// itself, so a column added or dropped here changes all three together.
ReportColumnList ActivityColumns() {
    return ScheduledActivityColumns().Choose({ColumnKind::kCheckbox, ColumnKind::kNumber, ColumnKind::kCreator,
                                              ColumnKind::kType, ColumnKind::kName, ColumnKind::kOptions,
                                              ColumnKind::kStartTime, ColumnKind::kExpireTime,
                                              ColumnKind::kNextTimeOrDate, ColumnKind::kPeriod});
}

// Removes the files of each activity first and the store's rows last, because the loop reads each
// archive folder from the stored activity. A FileIOError is only logged, so an activity leaves the
// store even when some of its files stay behind. No rights are checked here: the caller must have
// checked the form token and MayHandleActivity for every number.
void DeleteActivities(PageContext& page, const std::vector<std::int32_t>& numbers) {
    ScheduledActivityStore& store = page.dataContext.GetReportingDatabase().GetScheduledActivityStore();
    std::vector<std::int32_t> held;
    for (const std::int32_t number : numbers) {
        // A number may have gone since the list was shown, and it is passed over. With 7, 8 and 9
        // ticked and 8 already deleted, the store is asked to delete 7 and 9.
        if (!store.HasActivity(number)) continue;
        const ScheduledActivity activity = store.GetActivity(number);
        held.push_back(number);
        if (activity.HasArchiveOutput()) {
            const FileLocation folder = activity.GetArchiveFolderLocation();
            try {
                DeleteDirectoryTree(folder);
            } catch (const FileIOError& error) {
                LogDebugLine("Error: Could not delete directory \"" + folder.str() + "\": " + error.what() + ": " +
                             std::to_string(error.GetCode()));
            }
        }
        // Done for every activity found, also for one without archive output, since this file is
        // kept by number and not in the archive folder.
        const FileLocation lastRun = GetLastRunFileLocation(number);
        try {
            DeleteFileOrDirectoryIfPresent(lastRun);
        } catch (const FileIOError&) {
            LogIgnoredFailure("Could not delete the last-run file " + lastRun.str());
        }
    }
    if (!held.empty()) store.DeleteActivities(held);
}

// A form of one action button: the ticked boxes gathered into "ActivityID".
void WriteActionForm(WebReportsHTML& writer, PageContext& page, const URLParameters& remaining,
                     const std::string& pageName, const JavaScriptIncludeList& scripts, const char* formName,
                     const char* flag, const char* label) {
    // The handler returns the script's result, so a false result keeps the browser from sending
    // the form. The script is given this form's own ActivityID field, which is written empty below
    // and is where the ticked numbers go.
    writer.StartReportsForm(
        "POST", formName, "",
        HtmlAttributes::Event("onSubmit",
                              "return " + scripts.SubmitOptionFormCall("this.ActivityID", "ScheduledID") + ";"));
    // Works on a copy, as four forms are built from the same parameters. Removing "page" before
    // adding it leaves a single value, which brings the POST back to this page, and the login
    // parameters are dropped so that they are not written into the page as hidden fields.
    URLParameters hidden = remaining;
    hidden.Remove("page");
    hidden.AddValue("page", pageName);
    hidden.RemoveLoginParameters();
    writer.WriteHiddenRequestParameters(hidden);
    // The flag tells the page which button was pressed, for example OnDelete=1. Each form carries
    // only its own.
    writer.WriteHiddenInput(flag, "1");
    writer.WriteHiddenInput("ActivityID", "");
    WriteFormTokenInput(writer, page.dataContext);
    writer.WriteSubmitButton(LocalizeText(label));
    writer.EndForm();
}

}  // namespace

// Sets the status before the error page is written, since an HTTP status goes out ahead of the
// body. The caller must return afterwards, because this is the complete answer to the request.
void WriteActivityRefusal(PageContext& page, const std::string& title) {
    page.writer.SetHTTPStatus("403 Forbidden");
    WriteErrorPage(page.writer, &page.dataContext, &page.user, &page.cookies, &page.parameters, title,
                   LocalizeText("You may change only your own scheduled activities."));
}

// Acts first and lists second: ticked numbers are parsed, checked and changed, and only then is
// the list read from the store, so the table already shows the result. Edit, a failed token check
// and a refusal all return before the list's response head is written, which leaves them free to
// write an answer of their own.
void ScheduledActivityPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    // The Take calls work on this copy, while page.parameters keeps the request as sent for the
    // edit page, the error page and the page start. What remains in the copy becomes the table's
    // query string and the hidden fields of the action forms, so a flag such as OnDelete must be
    // taken out here or it would be sent again with the next click.
    URLParameters parameters = page.parameters;
    const std::int32_t resultPage = parameters.TakeIntOrDefault("ResultPage", 0);
    const ColumnSortOrder order(parameters, "");
    const std::string pageName = parameters.TakeValueOrEmpty("page");
    const bool onDelete = parameters.TakeBoolOrDefault("OnDelete", false);
    const bool onEdit = parameters.TakeBoolOrDefault("OnEdit", false);
    const bool onDisable = parameters.TakeBoolOrDefault("OnDisable", false);
    const bool onEnable = parameters.TakeBoolOrDefault("OnEnable", false);
    const std::int32_t navigation = parameters.TakeIntOrDefault("navHistoryIndex", -1);
    const std::string title = LocalizeText("Scheduled Activities");
    ScheduledActivityStore& store = page.dataContext.GetReportingDatabase().GetScheduledActivityStore();
    std::string message;
    if (onDelete || onEdit || onDisable || onEnable) {
        const std::vector<std::int32_t> numbers = ParseActivityIDList(parameters.TakeValueOrEmpty("ActivityID"));
        // An action without a selection is no failure: the message is kept and shown in red above
        // the list, which is written as usual.
        if (numbers.empty()) {
            message = LocalizeText("No activities were selected.");
        } else if (onEdit && !onDelete) {
            EditScheduledActivityPage(page);
            return;
        } else {
            // Has to come before anything is changed. A false result ends the request.
            if (!CheckFormToken(page, title)) return;
            // Checks every number before any is acted on, so a request is carried out as a whole
            // or refused as a whole. If 4, 5 and 6 are ticked and 5 belongs to someone else, a
            // user who is no administrator changes neither 4 nor 6. Numbers that no longer exist
            // are not refused.
            for (const std::int32_t number : numbers) {
                if (store.HasActivity(number) && !MayHandleActivity(page.user, store.GetActivity(number))) {
                    WriteActivityRefusal(page, title);
                    return;
                }
            }
            if (onDelete) {
                DeleteActivities(page, numbers);
            } else {
                // OnDisable alone decides: a request with both OnDisable and OnEnable disables.
                const bool disable = onDisable;
                // The notices must go before the store is changed, because
                // SendActivityDisabledNotice stays silent for an activity that is already
                // disabled. When enabling, the flag is false and no mail is sent. An exception
                // from a notice leaves the page before SetActivitiesDisabled runs.
                for (const std::int32_t number : numbers) SendActivityDisabledNotice(page.dataContext, number, disable);
                store.SetActivitiesDisabled(disable, numbers);
            }
        }
    }

    writer.WriteHTMLResponseHead();
    JavaScriptIncludeList scripts;
    scripts.IncludeProgressScripts();
    scripts.Include(JavaScriptIncludeList::kHTMLInput);
    PageStart start{writer, &page.dataContext, page.pageFlag, &page.user, &page.cookies, &page.parameters, scripts};
    start.title = title;
    start.navigationHistoryIndex = navigation;
    WritePageBodyStart(start);
    WriteActivityHold(writer, page.dataContext.GetGlobalState());
    WriteActivitiesTakenOver(writer, page.dataContext, page.user);
    ReportProgress progress = WriteProgressBar(writer, scripts);
    ScheduledActivityList list;
    // The second argument limits the list to the activities of the named user; it is false for an
    // administrator, who gets everyone's.
    for (const ScheduledActivity& activity : store.EnumerateActivities(page.user.GetName(), !page.user.IsAdmin()))
        list.Add(activity);
    progress.SetPosition(200);
    if (!message.empty()) {
        writer.WriteRedText(message);
        writer.WriteLineBreak();
    }
    const ReportColumnList columns = ActivityColumns();
    // Sorts the whole list before the table cuts out the requested result page. Sorting only the
    // visible rows would give each page an order of its own.
    list.SortActivities(ActivitySortContext{page.dataContext, order, columns, &page.user});
    progress.SetPosition(300);
    progress.SetRange(300, 900);
    const ReportTableContext table{writer, page.parameters, page.dataContext, parameters.ToQueryString(), columns};
    // Names are looked up for the user who is viewing, so an action or report not open to that
    // user appears as unknown even though the activity itself is listed.
    const ScheduledActivityCells cells{table, [&page](const ScheduledActivity& activity) {
                                           return GetActivityName(page.dataContext, page.user, activity);
                                       }};
    WriteResultTable(writer,
                     {page.user, page.parameters, resultPage, "", LocalizeText("activity"), LocalizeText("activities")},
                     ScheduledActivityColumns(), columns, cells, list, progress);
    writer.StartTable("");
    writer.StartRow("");
    writer.StartCell("");
    writer.WriteButton(LocalizeText("Select All"), scripts.SetAllCheckboxesCall(true));
    writer.EndCell();
    writer.StartCell("");
    writer.WriteButton(LocalizeText("Clear All"), scripts.SetAllCheckboxesCall(false));
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
    writer.StartTable("");
    writer.StartRow("");
    writer.StartCell("");
    WriteButtonForm(writer, "POST", {{"page", "CreateScheduledActivity"}}, LocalizeText("New"));
    writer.EndCell();
    // Each row holds the form name, the flag and the label. The flags must match the names read at
    // the top of ScheduledActivityPage, or the button would only show the list again. The label
    // stays untranslated here, as WriteActionForm translates it.
    const char* const forms[][3] = {{"editSubmitForm", "OnEdit", "Edit"},
                                    {"enableSubmitForm", "OnEnable", "Enable"},
                                    {"disableSubmitForm", "OnDisable", "Disable"},
                                    {"deleteSubmitForm", "OnDelete", "Delete"}};
    for (const auto& form : forms) {
        writer.StartCell("");
        WriteActionForm(writer, page, parameters, pageName, scripts, form[0], form[1], form[2]);
        writer.EndCell();
    }
    writer.EndRow();
    writer.EndTable();
    progress.Finish();
    writer.EndReportPage();
}

// Clears first, if asked to, and then shows what is left, so failures collected after the clearing
// still appear. Everyone who reaches the page sees the errors, but only an administrator gets the
// button that clears them.
void ViewErrorsPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    URLParameters parameters = page.parameters;
    const bool submitted = parameters.TakeBoolOrDefault("submitted", false);
    WebReportsGlobalState& global = page.dataContext.GetGlobalState();
    const std::string title = LocalizeText("View Errors");
    // A "submitted" from anyone but an administrator is ignored and the page is simply shown. The
    // token is checked only where something is about to be cleared.
    if (submitted && page.user.IsAdmin()) {
        if (!CheckFormToken(page, title)) return;
        global.ClearErrors();
    }
    writer.WriteHTMLResponseHead();
    JavaScriptIncludeList scripts;
    PageStart start{writer, &page.dataContext, page.pageFlag, &page.user, &page.cookies, &page.parameters, scripts};
    start.title = title;
    start.navigationHistoryIndex = parameters.TakeIntOrDefault("navHistoryIndex", -1);
    // The body start moves a pending failure into the list (it shows no banner here).
    global.CollectErrors();
    WritePageBodyStart(start);
    // A switched-off database is no error, but it keeps its computers away:
    // the administrator looks here for why.
    for (const RemoteDatabaseEntry& database : global.EnumerateRemoteDatabases()) {
        if (!database.disabled) continue;
        writer.WriteWarningBox(writer.Escaped(DescribeDisabledDatabase(database)));
        writer.WriteLineBreak();
    }
    WriteActivityHold(writer, global);
    // Read after CollectErrors, so a failure that was still pending when the request came in is in
    // the list too.
    const std::vector<std::string> errors = global.GetDatabaseErrors();
    if (errors.empty()) {
        writer.WriteText(writer.Escaped(LocalizeText("No errors.")));
    } else {
        writer.WriteTextLine(LocalizeHtml(
            "Errors may cause instability or invalid data to be displayed. Scheduled activities will not run until "
            "all errors are cleared, and only a Web Reports administrator may clear errors.<br /><br /> The "
            "following errors have been detected: "));
        writer.WriteLineBreak();
        for (const std::string& error : errors) {
            writer.StartDiv("class=\"wr_errorbox\"");
            // The texts of failures can hold what a request or a database sent.
            writer.WriteTextLine(writer.Escaped(error));
            writer.EndDiv();
            writer.WriteLineBreak();
        }
        if (page.user.IsAdmin()) {
            writer.StartReportsForm("POST", "", "", "");
            // "submitted" was taken out of these parameters at the top, so the form carries it
            // once, from the line below.
            writer.WriteHiddenRequestParameters(parameters);
            writer.WriteHiddenInput("submitted", "1");
            WriteFormTokenInput(writer, page.dataContext);
            writer.WriteSubmitButton(LocalizeText("Clear"));
            writer.EndForm();
        }
    }
    writer.EndReportPage();
}
