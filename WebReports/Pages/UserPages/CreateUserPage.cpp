// The Create User page, "AdministerUsers": administrators create a user with
// a name, a password that meets the password rule, and its privileges.

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/Users/PasswordRule.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/UserPages/UserPageSupport.h"
#include "WebReports/Pages/UserPages/UserPages.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/Login/LoginGate.h"
#include "WebReports/Web/Login/PasswordCheckPool.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

void WriteInputRow(WebReportsHTML& writer, const Html& label, std::string_view name, bool password,
                   std::string_view value) {
    writer.StartRow("");
    writer.WriteCell(label, "");
    writer.StartCell("");
    if (password)
        writer.WritePasswordInput(name, 20, "");
    else
        writer.WriteTextInput(name, 20, value, name);
    writer.EndCell();
    writer.EndRow();
}

void WriteCreateUserForm(PageContext& page, const std::string& name, const std::string& message) {
    WebReportsHTML& writer = page.writer;
    WebReportsFilter& filter = page.dataContext.GetReportFilter();
    filter.GetDatabases().IncludeAll();
    filter.GetComputers().Clear();
    filter.GetPatchels().Clear();
    page.dataContext.PrepareVisibleSets();
    std::vector<std::string> operators;
    CollectConsoleOperatorNames(page.dataContext, operators);
    JavaScriptIncludeList scripts;
    for (const auto function : {JavaScriptIncludeList::kEnableSelect, JavaScriptIncludeList::kDisableSelect,
                                JavaScriptIncludeList::kEnableCheckbox, JavaScriptIncludeList::kDisableCheckbox})
        scripts.AddFunction(function);
    scripts.AddInlineScript(MakeDefaultsOnLoadScript());
    StartUserPage(page, scripts, LocalizeText("Create User"), "DefaultsOnLoad();");
    if (!message.empty()) writer.WriteErrorBox(writer.Escaped(message));

    writer.StartReportsForm("POST", "newUserForm", "", "");
    writer.WriteHiddenInput("page", "AdministerUsers");
    writer.WriteHiddenInput("newUserFormSubmit", "1");
    WriteFormTokenInput(writer, page.dataContext);
    writer.StartTable("");
    WriteInputRow(writer, writer.Escaped(LocalizeText("Username")) + Html::Literal(":&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"),
                  "NewUserUsername", false, name);
    WriteInputRow(writer, writer.Escaped(LocalizeText("Password:")), "NewUserPassword", true, "");
    WriteInputRow(writer, writer.Escaped(LocalizeText("Re-type Password:")), "NewUserPassword2", true, "");
    WritePrivilegeControls(writer, page.dataContext, operators, WebReportsUser());
    writer.EndTable();
    writer.EndForm();
    writer.WriteLineBreak();

    writer.StartTable("");
    writer.StartRow("");
    writer.StartCell("valign=\"top\"");
    writer.WriteButton(LocalizeText("Add New User"), "document.newUserForm.submit();");
    writer.EndCell();
    writer.StartCell("valign=\"top\"");
    WriteButtonForm(writer, "POST", {{"page", "UserMgmt"}}, LocalizeText("Cancel"));
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
    writer.EndReportPage();
}

}  // namespace

void AdministerUsersPage(PageContext& page) {
    const std::string title = LocalizeText("Create User");
    if (!page.user.IsAdmin()) {
        WriteUserPageError(page, title,
                           LocalizeText("The Create New User page is only available to administrative users."));
        return;
    }
    const URLParameters& parameters = page.parameters;
    const std::string name = parameters.GetValueOrEmpty("NewUserUsername");
    const std::string password = parameters.GetValueOrEmpty("NewUserPassword");
    const std::string password2 = parameters.GetValueOrEmpty("NewUserPassword2");
    const bool submitted = parameters.GetBoolOrDefault("newUserFormSubmit", false);
    const bool firstTime = parameters.GetBoolOrDefault("FirstTime", false);
    std::string message;
    if (submitted) {
        if (!CheckFormToken(page, title)) return;
        WebReportsODBCDatabase& database = page.dataContext.GetReportingDatabase();
        message = ValidateNewUser(name, password, password2);
        const std::string taken = LocalizeTextWithArgument(
            "Unable to create new user \"{x}\" because a user with that name already exists.", name);
        if (message.empty() && database.GetExistsUser(name)) message = taken;
        // The first administrator is made by the first-user page alone; here
        // a user exists already (the one asking).
        if (message.empty() && firstTime && !database.GetAllUsers().empty())
            message = LocalizeText("User accounts already exist!");
        if (message.empty()) {
            bool created = false;
            try {
                created = CreateWebReportsUser(page.dataContext, name, password, firstTime);
            } catch (const PasswordChecksBusy& busy) {
                message = busy.GetMessage();
            }
            if (created) {
                ApplyPrivilegesForm(page.dataContext, parameters, name);
                page.writer.WriteRedirect("/webreports?page=UserMgmt&msg=newuser");
                return;
            }
            if (message.empty()) message = taken;
        }
    }
    WriteCreateUserForm(page, name, message);
}
