// The privileges of a web-reports user: administrator, normal user, a normal
// user restricted to the computers of some console operators or to a saved
// filter, and read-only; the controls that show and change them, storing
// them, and the page "ChangePrivileges".

#include <algorithm>
#include <set>

#include "Database/Interface/ODBCTransaction.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/Filters/WebReportsFilter.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/UserPages/UserPageSupport.h"
#include "WebReports/Pages/UserPages/UserPages.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

std::string Lower(std::string_view text) { return LowerCaseName(text); }

void WriteRadioRow(WebReportsHTML& writer, std::string_view value, std::string_view id, std::string_view label,
                   const AttributeScript& onClick, bool checked) {
    writer.StartRow("");
    writer.StartCell("colspan=2");
    writer.WriteRadioButton("UserClass", value, writer.Escaped(label), id, onClick, checked, false);
    writer.EndCell();
    writer.EndRow();
}

}  // namespace

void CollectConsoleOperatorNames(WebReportsDataContext& context, std::vector<std::string>& names) {
    std::set<std::string> seen;
    for (auto op = context.BeginUsers(); !op.AtEnd(); op.Advance()) {
        if (seen.insert(Lower(op->first)).second) names.push_back(op->first);
    }
    std::sort(names.begin(), names.end());
}

std::string MakeDefaultsOnLoadScript() {
    return "function DefaultsOnLoad()\n{\n"
           "  disableSelect('ConsoleUserID');\n"
           "  disableSelect('SavedUserFilterID');\n"
           "  var consoleClass = document.getElementById('UserClassID2');\n"
           "  var filterClass = document.getElementById('UserClassID3');\n"
           "  if (consoleClass && consoleClass.checked) enableSelect('ConsoleUserID');\n"
           "  else if (filterClass && filterClass.checked) enableSelect('SavedUserFilterID');\n"
           "}\n";
}

void WritePrivilegeControls(WebReportsHTML& writer, WebReportsDataContext& context,
                            const std::vector<std::string>& operatorNames, const WebReportsUser& user) {
    std::string checked = "normal";
    if (user.IsAdmin())
        checked = "admin";
    else if (!user.GetConsoleUsers().empty())
        checked = "consolefilter";
    else if (!user.GetSavedUserFilter().empty())
        checked = "savedfilter";

    std::vector<WebReportsFilter> filters;
    context.GetReportingDatabase().ReadAllSavedFilters(context, filters);
    std::stable_sort(filters.begin(), filters.end(), [](const WebReportsFilter& a, const WebReportsFilter& b) {
        return CompareSortValues(a.GetName(), b.GetName()) < 0;
    });
    // A class whose controls are not drawn is not checked either.
    if ((checked == "consolefilter" && operatorNames.empty()) || (checked == "savedfilter" && filters.empty()))
        checked.clear();

    WriteRadioRow(
        writer, "admin", "UserClassID0", LocalizeText("Administrator"),
        "disableSelect('ConsoleUserID');disableSelect('SavedUserFilterID');disableCheckbox('ReadOnlyUserID');",
        checked == "admin");
    WriteRadioRow(writer, "normal", "UserClassID1", LocalizeText("Normal user"),
                  "disableSelect('ConsoleUserID');disableSelect('SavedUserFilterID');enableCheckbox('ReadOnlyUserID');",
                  checked == "normal");
    if (!operatorNames.empty()) {
        WriteRadioRow(writer, "consolefilter", "UserClassID2",
                      LocalizeText("Restrict normal user by Console Operator:"),
                      "enableSelect('ConsoleUserID');disableSelect('SavedUserFilterID');", checked == "consolefilter");
        writer.StartRow("");
        writer.WriteCell(Html::Literal("&nbsp;"), "");
        writer.StartCell("");
        writer.StartSelect("ConsoleUser", 7, true, "ConsoleUserID", "");
        for (const std::string& name : operatorNames)
            writer.WriteOption(name, name, !user.IsAdmin() && user.GetConsoleUsers().count(Lower(name)) != 0);
        writer.EndSelect();
        writer.EndCell();
        writer.EndRow();
    }
    if (!filters.empty()) {
        WriteRadioRow(writer, "savedfilter", "UserClassID3", LocalizeText("Restrict normal user by saved filter:"),
                      "enableSelect( 'SavedUserFilterID' );disableSelect( 'ConsoleUserID' );",
                      checked == "savedfilter");
        writer.StartRow("");
        writer.WriteCell(Html::Literal("&nbsp;"), "");
        writer.StartCell("");
        writer.StartSelect("SavedUserFilter", 7, false, "SavedUserFilterID", "");
        for (const WebReportsFilter& filter : filters) {
            const std::string id = filter.GetID().ToText();
            writer.WriteOption(filter.GetDisplayName(), id, id == user.GetSavedUserFilter());
        }
        writer.EndSelect();
        writer.EndCell();
        writer.EndRow();
    }
    if (WebReportsConfiguration::Instance().GetAllowReadOnlyUsers()) {
        writer.StartRow("");
        writer.StartCell("colspan=2");
        writer.WriteCheckbox(LocalizeText("Restrict user to Read-Only mode. (Disables creating reports, scheduling "
                                          "activities, and saving filters.)"),
                             "ReadOnlyUser", "1", "ReadOnlyUserID", user.IsReadOnly());
        writer.EndCell();
        writer.EndRow();
    }
}

void ApplyPrivilegesForm(WebReportsDataContext& context, const URLParameters& parameters, const std::string& name) {
    WebReportsODBCDatabase& database = context.GetReportingDatabase();
    std::lock_guard lock(database.GetLock());
    ODBCTransaction transaction(database.GetHandle());
    database.DeleteUserSetting(name, "SavedUserFilter");
    database.DeleteUserSetting(name, "ConsoleUserFilter");
    const std::string userClass = parameters.GetValueOrEmpty("UserClass");
    bool administrator = false;
    if (userClass == "admin") {
        administrator = true;
    } else if (userClass == "consolefilter") {
        if (parameters.HasParameter("ConsoleUser")) {
            std::set<std::string> operators;
            for (const std::string& value : parameters.GetParameter("ConsoleUser").GetValues())
                operators.insert(Lower(value));
            database.AddUserSettingValues(name, "ConsoleUserFilter", operators);
        }
    } else if (userClass == "savedfilter") {
        if (parameters.HasParameter("SavedUserFilter"))
            database.AddUserSetting(name, "SavedUserFilter", parameters.GetValue("SavedUserFilter"));
    }
    if (WebReportsConfiguration::Instance().GetAllowReadOnlyUsers() && !administrator) {
        database.DeleteUserSetting(name, "ReadOnlyUser");
        const std::string readOnly = parameters.GetValueOrEmpty("ReadOnlyUser");
        database.AddUserSetting(name, "ReadOnlyUser", !readOnly.empty() && readOnly != "0" ? "1" : "0");
    }
    database.SetUserAdmin(name, administrator);
    transaction.Commit();
}

void ChangePrivilegesPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    const std::string title = LocalizeText("Change Privileges");
    if (!page.parameters.HasParameter("UsernameToEdit")) {
        WriteUserPageError(page, title, LocalizeText("The Change Privileges page called with bad parameters."));
        return;
    }
    if (!page.user.IsAdmin()) {
        WriteUserPageError(page, title,
                           LocalizeText("The Change Privileges page is only available to administrative users."));
        return;
    }
    const std::string name = page.parameters.GetValue("UsernameToEdit");
    if (page.parameters.HasParameter("SubmittedForm")) {
        if (!CheckFormToken(page, title)) return;
        ApplyPrivilegesForm(page.dataContext, page.parameters, name);
        writer.WriteRedirect("/webreports?page=UserMgmt&msg=userprivs");
        return;
    }
    page.dataContext.GetReportFilter().GetDatabases().IncludeAll();
    page.dataContext.GetReportFilter().GetComputers().Clear();
    page.dataContext.GetReportFilter().GetPatchels().Clear();
    page.dataContext.PrepareVisibleSets();
    std::vector<std::string> operators;
    CollectConsoleOperatorNames(page.dataContext, operators);
    JavaScriptIncludeList scripts;
    for (const auto function : {JavaScriptIncludeList::kEnableSelect, JavaScriptIncludeList::kDisableSelect,
                                JavaScriptIncludeList::kEnableCheckbox, JavaScriptIncludeList::kDisableCheckbox})
        scripts.AddFunction(function);
    scripts.AddInlineScript(MakeDefaultsOnLoadScript());
    StartUserPage(page, scripts, title, "DefaultsOnLoad();");

    writer.StartReportsForm("POST", "changePrivilegeForm", "", "");
    writer.WriteHiddenInput("page", "ChangePrivileges");
    writer.WriteHiddenInput("UsernameToEdit", name);
    writer.WriteHiddenInput("SubmittedForm", "1");
    WriteFormTokenInput(writer, page.dataContext);
    writer.StartTable("");
    writer.StartRow("");
    writer.WriteCell(writer.Escaped(LocalizeText("Username")) + Html::Literal(":&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"), "");
    writer.WriteCell(writer.Escaped(name), "");
    writer.EndRow();
    WebReportsUser target = WebReportsUser::ForName(name);
    page.dataContext.GetReportingDatabase().GetUserInfo(target);
    WritePrivilegeControls(writer, page.dataContext, operators, target);
    writer.EndTable();
    writer.EndForm();
    writer.WriteLineBreak();

    writer.StartTable("");
    writer.StartRow("");
    writer.StartCell("valign=\"top\"");
    writer.WriteButton(LocalizeText("Submit"), "document.changePrivilegeForm.submit();");
    writer.EndCell();
    writer.StartCell("valign=\"top\"");
    WriteButtonForm(writer, "POST", {{"page", "EditUser2"}, {"UsernameToEdit", name}}, LocalizeText("Cancel"));
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
    writer.EndReportPage();
}
