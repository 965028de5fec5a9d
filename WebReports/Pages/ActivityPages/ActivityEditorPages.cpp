// The activity editor pages: "CreateScheduledActivity" (a new activity, or one
// activity's settings) and "EditScheduledActivity" (one activity through the
// same editor, or several through a reduced form whose groups each carry an
// "Edit ..." check box). A successful save goes back to the list page.

#include <algorithm>
#include <optional>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ScheduledActivityStore.h"
#include "WebReports/Data/Db/VNTReporting/StoredReportStore.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/ActivityPages/ActivityDescription.h"
#include "WebReports/Pages/ActivityPages/ActivityEditorSections.h"
#include "WebReports/Pages/ActivityPages/ActivityEmailSeams.h"
#include "WebReports/Pages/ActivityPages/ActivityForm.h"
#include "WebReports/Pages/ActivityPages/ActivityPages.h"
#include "WebReports/Pages/ActivityPages/ActivityTakeover.h"
#include "WebReports/Pages/ActivityPages/ArchivePages.h"
#include "WebReports/Pages/ActivityRuns/ActivityNames.h"
#include "WebReports/Pages/ActivityRuns/ActivityReports.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/ButtonForms.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

constexpr const char* kListAddress = "/webreports?page=ScheduledActivity";

void SortByName(std::vector<WebReport>& reports) {
    std::stable_sort(reports.begin(), reports.end(),
                     [](const WebReport& a, const WebReport& b) { return CompareSortValues(a.name, b.name) < 0; });
}

// The shared list (visible public reports and the reports of the sites) and
// the user's own private reports, each by name: only reports open to the
// user (IsReportOpenToUser holds for each: a site's, a public one, an own
// one), as the form takes no other. The report the form names already is
// among them when it is open to the user: another user's private report of
// the activity an administrator edits, which no list of his holds, would
// otherwise leave the form without its report.
void BuildReportChoices(PageContext& page, const std::string& scheduleParam, std::vector<WebReport>& shared,
                        std::vector<WebReport>& own) {
    page.dataContext.GetReportingDatabase().GetStoredReportStore().EnumerateReports(shared, own, page.user);
    for (auto report = page.dataContext.BeginWebReports(); !report.AtEnd(); report.Advance())
        shared.push_back(report->second);
    std::optional<ActivityReport> current;
    if (!scheduleParam.empty() &&
        FindActivityReport(page.dataContext, page.user, scheduleParam, current) == ActivityReportAccess::kOpen) {
        current->report.id = current->id;
        const std::string key = MakeActivityReportKey(page.dataContext, current->report);
        const auto listed = [&](const WebReport& report) {
            return MakeActivityReportKey(page.dataContext, report) == key;
        };
        if (std::none_of(shared.begin(), shared.end(), listed) && std::none_of(own.begin(), own.end(), listed))
            shared.push_back(current->report);
    }
    SortByName(shared);
    SortByName(own);
}

void WriteSubmitAndCancel(WebReportsHTML& writer, const std::string& formName) {
    writer.StartTable("");
    writer.StartRow("");
    writer.StartCell("valign=\"top\"");
    writer.WriteButton(LocalizeText("Submit"), AttributeScript::Identifier(formName) + ".submit();");
    writer.EndCell();
    writer.StartCell("valign=\"top\"");
    WriteButtonForm(writer, "POST", {{"page", "ScheduledActivity"}}, LocalizeText("Cancel"));
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
}

PageStart StartOf(PageContext& page, JavaScriptIncludeList& scripts, std::string title, AttributeScript onload,
                  std::int32_t navigation) {
    PageStart start{page.writer,   &page.dataContext, page.pageFlag, &page.user,
                    &page.cookies, &page.parameters,  scripts};
    start.title = std::move(title);
    start.onload = std::move(onload);
    start.navigationHistoryIndex = navigation;
    return start;
}

void EditSeveralPage(PageContext& page, URLParameters& parameters, const std::string& idText,
                     const std::vector<std::int32_t>& numbers) {
    WebReportsHTML& writer = page.writer;
    std::string error;
    if (parameters.TakeBoolOrDefault("submitted", false)) {
        if (!CheckFormToken(page, LocalizeText("Edit Scheduled Activity"))) return;
        if (ApplyActivityEdits(page.dataContext, page.user, parameters, numbers, error)) {
            writer.WriteRedirect(kListAddress);
            return;
        }
    }
    writer.WriteHTMLResponseHead();
    JavaScriptIncludeList scripts;
    scripts.Include(JavaScriptIncludeList::kScheduledActivity);
    scripts.AddFunction(JavaScriptIncludeList::kOpenNewWindow);
    scripts.AddInlineScript(MakeActivityAddEmailsScript(page.dataContext, page.user.GetName()));
    scripts.AddInlineScript(MakeEvalRelevanceScript());
    const std::int32_t navigation = parameters.TakeIntOrDefault("navHistoryIndex", -1);
    WritePageBodyStart(StartOf(
        page, scripts, LocalizeText("Edit Scheduled Activity"),
        "ConditionalDisable( 'editStartTimeID' );ConditionalDisable( 'editEndTimeID' );ConditionalDisable( "
        "'editRunEveryID' );ConditionalDisable( 'editRelevanceID' );ConditionalDisable( 'relevanceOnID' "
        ");ConditionalDisable( 'runEveryID' );ConditionalDisable( 'editOnChangeID' );ConditionalDisable( "
        "'editIncludeTriggerID' );ConditionalDisable( 'editFormatID' );ConditionalDisable('editEmailID');EmailJS();"
        "ConditionalDisable( 'editCustomizedActionID' );",
        navigation));
    writer.WriteRaw(Html::Literal("<font color=\"red\">") + ActivityErrorHtml(writer, error) +
                    Html::Literal("</font>"));
    writer.WriteLineBreak();
    writer.WriteText(writer.Escaped(LocalizeText("Editing activities: ")), kStyleBold);
    writer.StartList("");
    ScheduledActivityStore& store = page.dataContext.GetReportingDatabase().GetScheduledActivityStore();
    for (const std::int32_t number : numbers) {
        if (!store.HasActivity(number)) continue;
        const ScheduledActivity activity = store.GetActivity(number);
        // Another user's activity is not named: its report is that user's.
        if (!MayHandleActivity(page.user, activity)) continue;
        writer.WriteListItem(
            writer.Escaped(std::to_string(number) + " - " + GetActivityName(page.dataContext, page.user, activity)));
    }
    writer.EndList();
    writer.StartReportsForm("POST", "EditActivityForm", "", "");
    writer.WriteHiddenInput("page", "EditScheduledActivity");
    writer.WriteHiddenInput("submitted", "1");
    writer.WriteHiddenInput("ActivityID", idText);
    WriteFormTokenInput(writer, page.dataContext);
    PrintActivityTimeSection(writer, page.parameters, true);
    writer.WriteLineBreak();
    PrintActivityTriggerSection(writer, page.parameters, true);
    writer.WriteLineBreak();
    WriteActivityTypeAndFormatSection(writer, scripts, page.parameters, false, true, "");
    writer.WriteLineBreak();
    PrintActivityActionsSection(writer, scripts, page.dataContext, page.parameters, parameters, page.user.GetName(),
                                true);
    writer.WriteLineBreak();
    writer.EndForm();
    WriteSubmitAndCancel(writer, "EditActivityForm");
    writer.EndReportPage();
}

}  // namespace

void CreateScheduledActivityPage(PageContext& page) { ActivityEditorPage(page, page.parameters); }

void ActivityEditorPage(PageContext& page, const URLParameters& given) {
    WebReportsHTML& writer = page.writer;
    URLParameters parameters = given;
    parameters.Remove("EmailSelect");
    const std::int32_t number = parameters.TakeIntOrDefault("ActivityID", -1);
    const bool editing = number > -1;
    std::string error;
    if (parameters.Remove("Submitted")) {
        if (!CheckFormToken(page, LocalizeText("Create Scheduled Activity"))) return;
        if (SaveActivityFromForm(page.dataContext, page.user, parameters, editing ? number : -1, error)) {
            writer.WriteRedirect(kListAddress);
            return;
        }
    }
    const bool disabled = parameters.TakeBoolOrDefault("ActivityIsDisabled", false);
    const std::string scheduleParam = given.GetValueOrEmpty("ScheduleParam");
    std::vector<WebReport> shared;
    std::vector<WebReport> own;
    BuildReportChoices(page, given.GetValueOrEmpty("ScheduleType") == "Stored Report" ? scheduleParam : "", shared,
                       own);
    writer.WriteHTMLResponseHead();
    JavaScriptIncludeList scripts;
    scripts.Include(JavaScriptIncludeList::kScheduledActivity);
    scripts.AddFunction(JavaScriptIncludeList::kOpenNewWindow);
    scripts.AddInlineScript(MakeReportChooserScript(page.dataContext, shared, own));
    scripts.AddInlineScript(MakeArchiveFolderNameScripts());
    scripts.AddInlineScript(MakeActivityAddEmailsScript(page.dataContext, page.user.GetName()));
    scripts.AddInlineScript(MakeEvalRelevanceScript());
    std::string folderArray;
    scripts.AddInlineScript(
        MakeArchiveFolderArrayScript(folderArray, ArchiveFolderNamesOpenTo(page.dataContext, page.user)));
    AttributeScript onload = scripts.LoadSelectCall("ScheduleTypeID", "ScheduleParamID", scheduleParam);
    if (!editing) onload += "LoadDefaultFolder( 'ScheduleParamID', 'ArchiveFolderID' ); ";
    onload +=
        "ConditionalDisable( 'relevanceOnID' ); ConditionalDisable( 'runEveryID' ); EmailJS(); ArchiveJS(); "
        "ConditionalDisable( 'CustomizedAction1' );";
    const std::int32_t navigation = parameters.TakeIntOrDefault("navHistoryIndex", -1);
    const std::string title =
        editing ? LocalizeTextWithNumber("Edit Scheduled Activity {x}", static_cast<std::uint32_t>(number))
                : LocalizeText("Create Scheduled Activity");
    WritePageBodyStart(StartOf(page, scripts, title, onload, navigation));
    if (!error.empty()) writer.WriteErrorBox(ActivityErrorHtml(writer, error));
    writer.StartReportsForm("POST", "TestRelevanceForm", "evalRelevanceWindow", "");
    writer.WriteHiddenInput("page", "EvaluateRelevance");
    writer.WriteHiddenInput("SimpleOutput", "1");
    writer.WriteHiddenInput("expr", "");
    writer.EndForm();
    writer.StartReportsForm("POST", "CreateActivityForm", "", "");
    writer.WriteHiddenInput("page", "CreateScheduledActivity");
    WriteFormTokenInput(writer, page.dataContext);
    if (editing) {
        writer.WriteHiddenInput("ActivityID", number);
        writer.WriteHiddenInput("ActivityIsDisabled", disabled ? "1" : "0");
        // Another user's activity becomes the saver's: said before the save.
        const std::string owner = OtherOwnerOfActivity(
            page.dataContext.GetReportingDatabase().GetScheduledActivityStore(), page.user, number);
        if (!owner.empty()) WriteTakeOverNotice(writer, page.user, owner, given);
    }
    writer.WriteLineBreak();
    PrintActivityTimeSection(writer, given, false);
    writer.WriteLineBreak();
    WriteActivityTypeAndFormatSection(writer, scripts, given, editing, false, scheduleParam);
    writer.WriteLineBreak();
    PrintActivityTriggerSection(writer, given, false);
    writer.WriteLineBreak();
    PrintActivityActionsSection(writer, scripts, page.dataContext, given, parameters, page.user.GetName(), false);
    writer.WriteLineBreak();
    writer.WriteLineBreak();
    writer.WriteHiddenInput("Submitted", "1");
    writer.EndForm();
    WriteSubmitAndCancel(writer, "CreateActivityForm");
    writer.EndReportPage();
}

void EditScheduledActivityPage(PageContext& page) {
    URLParameters parameters = page.parameters;
    for (const char* name : {"OnEdit", "hideExpiredOption", "hideStoppedOption", "hideOpenOption"})
        parameters.Remove(name);
    const std::string idText = parameters.TakeValueOrEmpty("ActivityID");
    const std::vector<std::int32_t> numbers = ParseActivityIDList(idText);
    if (numbers.size() == 1) {
        ScheduledActivityStore& store = page.dataContext.GetReportingDatabase().GetScheduledActivityStore();
        if (store.HasActivity(numbers.front())) {
            const ScheduledActivity activity = store.GetActivity(numbers.front());
            if (!MayHandleActivity(page.user, activity)) {
                WriteActivityRefusal(page, LocalizeText("Edit Scheduled Activity"));
                return;
            }
            parameters.AddValue("ActivityID", std::to_string(numbers.front()));
            FillFormFromActivity(activity, parameters);
        }
        PageContext editor{page.writer, parameters, page.dataContext, page.pageFlag, page.user, page.cookies, ""};
        ActivityEditorPage(editor, parameters);
        return;
    }
    PageContext several{page.writer, parameters, page.dataContext, page.pageFlag, page.user, page.cookies, ""};
    EditSeveralPage(several, parameters, idText, numbers);
}
