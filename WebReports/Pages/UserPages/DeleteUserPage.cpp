// Deleting a web-reports user, "DeleteUser": a confirmation with four kinds
// of clean-up, then the chosen clean-up, the user's settings, sessions,
// saved-report codes and account, each step reported on the page.

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ScheduledActivityStore.h"
#include "WebReports/Data/Db/VNTReporting/StoredReportStore.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/Filters/WebReportsFilter.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/ActivityRuns/ActivityNames.h"
#include "WebReports/Pages/ActivityRuns/ActivityOutputs.h"
#include "WebReports/Pages/UserPages/UserPageSupport.h"
#include "WebReports/Pages/UserPages/UserPages.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/Login/LoginGate.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

void WriteHeading(WebReportsHTML& writer, const char* text) { writer.WriteEscapedTextLine(LocalizeText(text)); }

void WriteItem(WebReportsHTML& writer, std::string_view name) {
    writer.WriteRaw(Html::Literal("&nbsp;&nbsp;&nbsp;&nbsp;"));
    writer.WriteEscapedTextLine(name);
}

void WriteConfirmation(PageContext& page, const std::string& name) {
    WebReportsHTML& writer = page.writer;
    writer.StartReportsForm("POST", "deleteUserForm", "", "");
    const struct {
        const char* name;
        const char* label;
        bool checked;
    } boxes[] = {
        {"DeleteReportPublic", "Delete all public reports created by the user.", false},
        {"DeleteReportPrivate", "Delete all private reports created by the user.", true},
        {"DeleteSavedFilters", "Delete all saved filters created by the user.", false},
        {"DisableScheduledActivities", "Disable all scheduled activities created by the user.", true},
    };
    for (const auto& box : boxes) {
        writer.WriteCheckbox(LocalizeText(box.label), box.name, "1", "", box.checked);
        writer.WriteLineBreak();
    }
    writer.WriteLineBreak();
    writer.WriteEscapedText(LocalizeTextWithArgument("Really delete user '{x}'?", name));
    writer.WriteHiddenInput("page", "DeleteUser");
    writer.WriteHiddenInput("UserToDelete", name);
    writer.WriteHiddenInput("ConfirmDeleteUser", "1");
    WriteFormTokenInput(writer, page.dataContext);
    writer.EndForm();
    writer.StartTable("");
    writer.StartRow("");
    writer.StartCell("valign=\"top\"");
    writer.WriteButton(LocalizeText("Confirm Delete"), "document.deleteUserForm.submit();");
    writer.EndCell();
    writer.StartCell("valign=\"top\"");
    writer.StartReportsForm("POST", "", "", "");
    writer.WriteHiddenInput("page", "UserMgmt");
    writer.WriteRaw(Html::Literal(
        "<input type=\"submit\" value=\"&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Cancel&nbsp;&nbsp;&nbsp;&nbsp;"
        "&nbsp;&nbsp;&nbsp;\">"));
    writer.EndForm();
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
}

void DeleteReports(PageContext& page, const WebReportsUser& target, bool publicOnes, bool privateOnes) {
    WebReportsHTML& writer = page.writer;
    StoredReportStore& reports = page.dataContext.GetReportingDatabase().GetStoredReportStore();
    std::vector<WebReport> publicReports;
    std::vector<WebReport> privateReports;
    reports.EnumerateReports(publicReports, privateReports, target);
    std::vector<WebReportID> marked;
    if (publicOnes) {
        WriteHeading(writer, "Deleting public reports...");
        for (const WebReport& report : publicReports) {
            if (report.username != target.GetName()) continue;
            WriteItem(writer, report.name);
            marked.push_back(report.id);
        }
    }
    if (privateOnes) {
        WriteHeading(writer, "Deleting private reports...");
        for (const WebReport& report : privateReports) {
            WriteItem(writer, report.name);
            marked.push_back(report.id);
        }
    }
    if (!marked.empty()) reports.DeleteReports(marked);
}

void DeleteSavedFilters(PageContext& page, const std::string& name) {
    WebReportsHTML& writer = page.writer;
    WebReportsODBCDatabase& database = page.dataContext.GetReportingDatabase();
    WriteHeading(writer, "Deleting saved filters...");
    std::vector<WebReportsFilter> filters;
    database.ReadAllSavedFilters(page.dataContext, filters);
    for (const WebReportsFilter& filter : filters)
        if (filter.GetOwner() == name) WriteItem(writer, filter.GetName());
    database.RemoveSavedFiltersOfUser(name);
}

void DisableScheduledActivities(PageContext& page, const WebReportsUser& target) {
    WebReportsHTML& writer = page.writer;
    ScheduledActivityStore& store = page.dataContext.GetReportingDatabase().GetScheduledActivityStore();
    WriteHeading(writer, "Disabling scheduled activities...");
    std::vector<std::int32_t> numbers;
    for (const ScheduledActivity& activity : store.EnumerateActivities(target.GetName(), true)) {
        WriteItem(writer, GetActivityName(page.dataContext, target, activity));
        SendActivityDisabledNotice(page.dataContext, activity.GetID(), true);
        numbers.push_back(activity.GetID());
    }
    if (!numbers.empty()) store.SetActivitiesDisabled(true, numbers);
}

}  // namespace

void DeleteUserPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    const URLParameters& parameters = page.parameters;
    const std::string title = LocalizeText("Delete User");
    const std::string name = parameters.GetValue("UserToDelete");
    const bool confirmed = parameters.GetBoolOrDefault("ConfirmDeleteUser", false);
    std::string message;
    if (!page.user.IsAdmin()) message = LocalizeText("Only administrators may delete users.");
    if (IsOwnAccount(page, name))
        message = LocalizeText("The currently logged in account is not allowed to delete itself.");
    WebReportsODBCDatabase& database = page.dataContext.GetReportingDatabase();
    if (!database.GetExistsUser(name))
        message = LocalizeTextWithArgument("Unable to delete user '{x}' because user does not exist.", name);
    if (!message.empty()) {
        WriteUserPageError(page, title, message);
        return;
    }
    if (confirmed && !CheckFormToken(page, title)) return;
    JavaScriptIncludeList scripts;
    StartUserPage(page, scripts, title);
    if (!confirmed) {
        WriteConfirmation(page, name);
        writer.EndReportPage();
        return;
    }
    const WebReportsUser target = WebReportsUser::ForName(name);
    DeleteReports(page, target, parameters.GetBoolOrDefault("DeleteReportPublic", false),
                  parameters.GetBoolOrDefault("DeleteReportPrivate", false));
    if (parameters.GetBoolOrDefault("DeleteSavedFilters", false)) DeleteSavedFilters(page, name);
    if (parameters.GetBoolOrDefault("DisableScheduledActivities", false)) DisableScheduledActivities(page, target);
    database.DeleteUserSettings(name);
    EndUserSessions(page.dataContext, name);
    RevokeSavedReportCodes(page.dataContext, name);
    database.DeleteUserRecord(name);
    writer.WriteLineBreak();
    writer.WriteEscapedTextLine(LocalizeTextWithArgument("User '{x}' successfully deleted.", name));
    writer.WriteLineBreak();
    writer.WriteRaw(LocalizeHtmlWithArgument(
        "Return to {PageName} page.", Html::Literal("<a href=\"/webreports?page=UserMgmt\">") +
                                          writer.Escaped(LocalizeText("User Management")) + Html::Literal("</a>")));
    writer.EndReportPage();
}
