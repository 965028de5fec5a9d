// A user's page and the password change: "EditUser2" describes an account
// and offers the next steps, "ChangePassword" shows the password form and
// "ChangePassword2" checks and stores the new password. Users open them for
// their own account, administrators for any.

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/Users/PasswordRule.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/UserPages/UserPageSupport.h"
#include "WebReports/Pages/UserPages/UserPages.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/Login/LoginGate.h"
#include "WebReports/Web/Login/PasswordCheckPool.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

void WriteDescriptionRow(WebReportsHTML& writer, std::string_view label, const Html& value) {
    writer.StartRow("");
    writer.WriteCell(writer.Escaped(label), "");
    writer.WriteCell(value, "");
    writer.EndRow();
}

std::string TargetOf(const PageContext& page) {
    return page.parameters.HasParameter("ChangePasswordUsername") ? page.parameters.GetValue("ChangePasswordUsername")
                                                                  : page.user.GetName();
}

// The old password is asked of everyone who changes the own password; only
// an administrator setting another user's password goes without it.
bool AsksOldPassword(const PageContext& page, const std::string& target) {
    return !page.user.IsAdmin() || IsOwnAccount(page, target);
}

}  // namespace

void WriteUserDescription(WebReportsHTML& writer, const WebReportsUser& user) {
    const std::string yes = LocalizeText("Yes");
    const std::string no = LocalizeText("No");
    WriteDescriptionRow(writer, LocalizeText("Username") + ":", writer.Escaped(user.GetName()));
    WriteDescriptionRow(writer, LocalizeText("Administrative account:"), writer.Escaped(user.IsAdmin() ? yes : no));
    if (user.IsAdmin()) return;
    if (WebReportsConfiguration::Instance().GetAllowReadOnlyUsers())
        WriteDescriptionRow(writer, LocalizeText("Read-Only:"), writer.Escaped(user.IsReadOnly() ? yes : no));
    if (!user.GetConsoleUsers().empty()) {
        std::string names;
        for (const std::string& name : user.GetConsoleUsers()) names += (names.empty() ? "" : ", ") + name;
        WriteDescriptionRow(writer, LocalizeText("View restricted on Console user:") + " ", writer.Escaped(names));
    } else if (user.GetSavedUserFilter().empty()) {
        writer.StartRow("");
        writer.WriteCell(writer.Escaped(LocalizeText("View unrestricted.")), "");
        writer.EndRow();
    } else {
        std::string owner, name;
        try {
            SplitObjectIdentifier(user.GetSavedUserFilter(), owner, name, true);
        } catch (const ExceptionPL&) {
            name = user.GetSavedUserFilter();
        }
        // The names come from the database: escaped like every other text.
        WriteDescriptionRow(writer, LocalizeText("View restricted on saved filter:") + " ",
                            writer.Escaped(name + " (" + owner + ")"));
    }
}

void EditUser2Page(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    const std::string title = LocalizeText("Edit User");
    const std::string name = page.parameters.GetValue("UsernameToEdit");
    if (!page.dataContext.GetReportingDatabase().GetExistsUser(name)) {
        WriteUserPageError(page, title,
                           LocalizeTextWithArgument("Unable to edit user '{x}' because user does not exist.", name));
        return;
    }
    const bool own = IsOwnAccount(page, name);
    if (!own && !page.user.IsAdmin()) {
        WriteUserPageError(page, title, LocalizeText("Only administrators or that user can edit this page."));
        return;
    }
    JavaScriptIncludeList scripts;
    StartUserPage(page, scripts, title);
    writer.StartTable("");
    if (!own) {
        WebReportsUser target = WebReportsUser::ForName(name);
        page.dataContext.GetReportingDatabase().GetUserInfo(target);
        WriteUserDescription(writer, target);
        writer.StartRow("");
        writer.StartCell("");
        WriteButtonForm(writer, "POST", {{"page", "ChangePrivileges"}, {"UsernameToEdit", name}},
                        LocalizeText("Change privileges"));
        writer.EndCell();
        writer.StartCell("");
        WriteButtonForm(writer, "POST", {{"page", "ChangePassword"}, {"ChangePasswordUsername", name}},
                        LocalizeText("Change password"));
        writer.EndCell();
        writer.StartCell("");
        WriteButtonForm(writer, "POST", {{"page", "UserMgmt"}}, LocalizeText("Cancel"));
        writer.EndCell();
        writer.EndRow();
    } else {
        WriteUserDescription(writer, page.user);
        writer.StartRow("");
        writer.StartCell("");
        WriteButtonForm(writer, "GET", {{"page", "ChangePassword"}, {"ChangePasswordUsername", page.user.GetName()}},
                        LocalizeText("Change password"));
        writer.EndCell();
        writer.StartCell("");
        WriteButtonForm(writer, "GET", {{"page", "EditUserDefault"}}, LocalizeText("Change default settings"));
        writer.EndCell();
        if (page.user.IsAdmin()) {
            writer.StartCell("");
            WriteButtonForm(writer, "POST", {{"page", "UserMgmt"}}, LocalizeText("Cancel"));
            writer.EndCell();
        }
        writer.EndRow();
    }
    writer.EndTable();
    writer.EndReportPage();
}

void ChangePasswordPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    const std::string title = LocalizeText("Change Password");
    const std::string target = TargetOf(page);
    if (!page.dataContext.GetReportingDatabase().GetExistsUser(target)) {
        WriteUserPageError(
            page, title,
            LocalizeTextWithArgument("Unable to change password for user '{x}' because user does not exist.", target));
        return;
    }
    if (!IsOwnAccount(page, target) && !page.user.IsAdmin()) {
        WriteUserPageError(
            page, title,
            LocalizeTextWithArgument("You are not authorized to change the password for user '{x}'.", target));
        return;
    }
    const bool askOld = AsksOldPassword(page, target);
    JavaScriptIncludeList scripts;
    StartUserPage(page, scripts, title);
    writer.StartReportsForm("POST", "changePasswordForm", "", "");
    writer.WriteHiddenInput("page", "ChangePassword2");
    writer.WriteHiddenInput("ChangePasswordUsername", target);
    WriteFormTokenInput(writer, page.dataContext);
    writer.WriteEscapedText(LocalizeTextWithArgument(
        askOld ? "Please enter the old and new passwords below to change the password for account '{username}'.  "
               : "Please enter the new password below to change the password for account '{username}'.  ",
        target));
    writer.WriteEscapedText(WebReportsConfiguration::Instance().GetPasswordComplexityDescription());
    writer.WriteLineBreak();
    writer.StartTable("");
    const auto row = [&writer](std::string_view label, std::string_view name) {
        writer.StartRow("");
        writer.WriteCell(writer.Escaped(label), "");
        writer.StartCell("");
        writer.WritePasswordInput(name, 20, "");
        writer.EndCell();
        writer.EndRow();
    };
    if (askOld) row(LocalizeText("Old password:"), "OldPassword");
    row(LocalizeText("New password:"), "NewPassword");
    row(LocalizeText("Verify new password:"), "NewPassword2");
    writer.EndTable();
    writer.EndForm();

    writer.StartTable("");
    writer.StartRow("");
    writer.StartCell("valign=\"top\"");
    writer.WriteButton(LocalizeText("Change Password"), "document.changePasswordForm.submit();");
    writer.EndCell();
    writer.StartCell("valign=\"top\"");
    WriteButtonForm(writer, "POST", {{"page", "EditUser2"}, {"UsernameToEdit", target}}, LocalizeText("Cancel"));
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
    writer.EndReportPage();
}

void ChangePassword2Page(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    const std::string title = LocalizeText("Change Password");
    if (!CheckFormToken(page, title)) return;
    const std::string target = TargetOf(page);
    const std::string oldPassword = page.parameters.GetValueOrEmpty("OldPassword");
    const std::string password = page.parameters.GetValue("NewPassword");
    const std::string password2 = page.parameters.GetValue("NewPassword2");
    const auto refuse = [&](const char* message) {
        WriteUserPageError(page, title, LocalizeTextWithArgument(message, target));
    };
    if (!page.dataContext.GetReportingDatabase().GetExistsUser(target))
        return refuse("Unable to change password for user '{x}' because user does not exist.");
    const bool own = IsOwnAccount(page, target);
    if (!own && !page.user.IsAdmin()) return refuse("You are not authorized to change the password for user '{x}'.");
    if (password != password2)
        return refuse("Unable to change password for user '{x}' because passwords do not match.");
    if (AsksOldPassword(page, target)) {
        const LoginResult checked = CheckUserPassword(page.dataContext, target, oldPassword);
        if (checked == LoginResult::Throttled)
            return refuse(
                "Unable to change password for user '{x}': too many wrong passwords. Please try again later.");
        if (checked == LoginResult::Busy)
            return refuse(
                "Unable to change password for user '{x}': the server is busy checking passwords; try again "
                "later.");
        if (checked != LoginResult::Accepted)
            return refuse("Unable to change password for user '{x}' due to incorrect password.");
    }
    if (!PasswordMeetsRule(password)) {
        WriteUserPageError(page, title,
                           LocalizeTextWithTwoArguments("Unable to change password for user '{username}' because the "
                                                        "password does not meet the following requirement: "
                                                        "{errorDescription}",
                                                        target, GetPasswordRuleDescription()));
        return;
    }
    try {
        ChangeUserPassword(page.dataContext, target, password);
    } catch (const PasswordChecksBusy&) {
        return refuse(
            "Unable to change password for user '{x}': the server is busy checking passwords; try again "
            "later.");
    }
    const std::string next = "/webreports?page=UserMgmt&msg=pwdchange";
    if (!own) {
        EndUserSessions(page.dataContext, target);
        writer.WriteRedirect(next);
        return;
    }
    // The own password: every session of the user ends and this browser gets
    // a new one.
    RestartUserSessions(page.dataContext, page.cookies, page.user.GetName());
    writer.WriteResponseHead(page.cookies, "text/html");
    JavaScriptIncludeList scripts;
    // The head carries the refresh to the user list.
    writer.WriteDoctype();
    writer.StartHTML();
    writer.StartHead();
    writer.WriteTitleAndStylesheets("", LocalizeText("Logging in..."));
    writer.WriteRawLine(Html::Literal("<META HTTP-EQUIV=\"refresh\" content=\"0;URL=") + writer.EscapedAttribute(next) +
                        Html::Literal("\">"));
    writer.EndHead();
    WritePageBodyStart(PageStart{writer, &page.dataContext, page.pageFlag, &page.user, &page.cookies, &page.parameters,
                                 scripts, "", LocalizeText("Logging in..."), 0, -1, kActionNoBox, false});
    writer.WriteRaw(
        LocalizeHtmlWithArgument("Logging in with new password, please wait.  If you are not automatically "
                                 "redirected, <a href=\"{url}\">click here:</a><br>",
                                 writer.EscapedAttribute(next)));
    writer.EndReportPage();
}
