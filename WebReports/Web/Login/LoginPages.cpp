#include "WebReports/Web/Login/LoginPages.h"

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/PasswordHashes/PasswordHashes.h"
#include "WebReports/Data/Users/PasswordRule.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/Login/FirstUserSetupCode.h"
#include "WebReports/Web/Login/LoginGate.h"
#include "WebReports/Web/Login/PasswordCheckPool.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

void WriteLabelledInput(WebReportsHTML& writer, std::string_view label, std::string_view name, bool password,
                        std::string_view id) {
    writer.StartRow("");
    writer.WriteCell(writer.Escaped(label), "");
    writer.StartCell("");
    if (password)
        writer.WritePasswordInput(name, 20, "");
    else
        writer.WriteTextInput(name, 20, "", id);
    writer.EndCell();
    writer.EndRow();
}

// Sends the login cookies and has the browser post the parameters again to
// the page they name (the credentials are not among them).
void RedirectAfterLogin(WebReportsHTML& writer, const CookieJar& cookies, URLParameters parameters) {
    writer.WriteResponseHead(cookies, "text/html");
    writer.WriteRedirectPage("redirect", parameters);
}

}  // namespace

void ServeLoginPage(WebReportsHTML& writer, URLParameters& parameters, CookieJar& cookies,
                    WebReportsDataContext& context, const LoginRequest& request, std::string_view message) {
    parameters.Remove("LogoutRequest");
    parameters.RemoveLoginParameters();
    if (context.GetReportingDatabase().GetAllUsers().empty()) {
        ServeFirstUserPage(writer, parameters, cookies, context, request);
        return;
    }
    writer.WriteResponseHead(cookies, "text/html");
    JavaScriptIncludeList scripts;
    scripts.AddSetFocusFunction();
    WriteLoginPageStart(writer, scripts, "setFocus( 'UsernameID' )");
    writer.WriteHeading2(writer.Escaped(LocalizeText("Login")));
    writer.StartReportsForm("POST", "LoginForm", "", "");
    if (parameters.HasParameter("page") && parameters.GetValueOrEmpty("page") != "LoggingIn") {
        const std::string requested = parameters.TakeValueOrEmpty("page");
        writer.WriteHiddenInput("page", "LoggingIn");
        writer.WriteHiddenInput("fwdpage", requested);
        writer.WriteHiddenRequestParameters(parameters);
    } else if (parameters.HasParameter("page")) {
        writer.WriteHiddenRequestParameters(parameters);
    } else {
        writer.WriteHiddenInput("page", "LoggingIn");
        writer.WriteHiddenInput("fwdpage", "");
    }
    if (!message.empty()) {
        writer.WriteText(Html::Literal("<FONT color=red>"));
        writer.WriteEscapedTextLine(message);
        writer.WriteText(Html::Literal("</FONT>"));
    }
    writer.WriteEscapedText(LocalizeText("Please enter your username and password to connect to Web Reports."));
    writer.StartTable("");
    WriteLabelledInput(writer, LocalizeText("Username") + ":", "Username", false, "UsernameID");
    WriteLabelledInput(writer, LocalizeText("Password:"), "Password", true, "");
    writer.EndTable();
    writer.WriteSubmitButton(LocalizeText("Login"));
    writer.EndForm();
    WriteLoginPageEnd(writer);
}

namespace {

// The secret of the first-user form's cookie: 64 hexadecimal digits.
bool IsFormSecret(std::string_view text) {
    if (text.size() != 64) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Why the posted first-user form is not taken, or "" when it is.
std::string CheckFirstUserForm(const URLParameters& parameters, const CookieJar& cookies,
                               const WebReportsDataContext& context, const LoginRequest& request) {
    if (!request.posted) return LocalizeText("The first administrator is created only by the posted form.");
    const std::string secret = cookies.GetCookie(kFirstUserFormCookie).GetValue();
    if (!IsFormSecret(secret) || !MatchesFormToken(secret, context.GetPostedFormToken()))
        return LocalizeText("The form has expired. Please enter the details again.");
    if (!MatchesFirstUserSetupCode(parameters.GetValueOrEmpty("SetupCode")))
        return LocalizeText(
            "The set-up code is not correct. It is printed on the server's console and in its log at start.");
    return std::string();
}

std::string CreateFirstAdministrator(WebReportsHTML& writer, URLParameters& parameters, CookieJar& cookies,
                                     WebReportsDataContext& context, const LoginRequest& request) {
    std::string error = CheckFirstUserForm(parameters, cookies, context, request);
    if (!error.empty()) return error;
    const std::string name = parameters.GetValue("NewUserUsername");
    const std::string password = parameters.GetValue("NewUserPassword");
    const std::string password2 = parameters.GetValueOrEmpty("NewUserPassword2");
    if (!context.GetReportingDatabase().GetAllUsers().empty()) return LocalizeText("User accounts already exist!");
    error = ValidateNewUser(name, password, password2);
    if (!error.empty()) return error;
    try {
        if (!CreateWebReportsUser(context, name, password, true)) return LocalizeText("User accounts already exist!");
    } catch (const PasswordChecksBusy& busy) {
        return busy.GetMessage();
    }
    EndFirstUserSetupCode();
    cookies.ExpireCookie(kFirstUserFormCookie);
    // The new administrator is logged in here, so the password never
    // travels in an address.
    WebReportsUser user;
    URLParameters none;
    if (LoginUser(none, cookies, context, user, name, password, request.clientAddress) != LoginResult::Accepted)
        return LocalizeText("Invalid username or password.");
    URLParameters next;
    next.AddValue("page", "Main");
    RedirectAfterLogin(writer, cookies, next);
    return std::string();
}

}  // namespace

void ServeFirstUserPage(WebReportsHTML& writer, URLParameters& parameters, CookieJar& cookies,
                        WebReportsDataContext& context, const LoginRequest& request) {
    const bool hasName = parameters.HasParameter("NewUserUsername");
    const bool hasPassword = parameters.HasParameter("NewUserPassword");
    const bool local = IsLocalAddress(request.clientAddress);
    std::string error;
    if (hasName && hasPassword && local) {
        error = CreateFirstAdministrator(writer, parameters, cookies, context, request);
        if (error.empty()) return;
    } else if (hasName || hasPassword) {
        error = LocalizeText("Insufficient information to create new user (need username and password).");
    }
    // The form's secret: the one the browser holds already, else a new one.
    std::string secret = cookies.GetCookie(kFirstUserFormCookie).GetValue();
    if (!IsFormSecret(secret)) secret = NewSessionToken();
    if (local) cookies.AddCookie(Cookie(kFirstUserFormCookie, secret));
    writer.WriteResponseHead(cookies, "text/html");
    JavaScriptIncludeList scripts;
    scripts.AddSetFocusFunction();
    WriteLoginPageStart(writer, scripts, "setFocus( 'SetupCodeID' )");
    writer.WriteHeading2(writer.Escaped(LocalizeText("Web Reports Login")));
    if (local) {
        if (!error.empty()) {
            writer.WriteText(Html::Literal("<FONT color=red>"));
            writer.WriteEscapedText(error);
            writer.WriteText(Html::Literal("</FONT>"));
        }
        writer.StartReportsForm("POST", "FirstLoginForm", "", "");
        writer.WriteEscapedText(
            LocalizeText("Welcome to Web Reports. Please create your initial administrative user by "
                         "entering a username and password below, with the set-up code that the server "
                         "printed on its console and in its log at start."));
        writer.StartTable("");
        WriteLabelledInput(writer, LocalizeText("Set-up code:"), "SetupCode", false, "SetupCodeID");
        WriteLabelledInput(writer, LocalizeText("Username") + ":", "NewUserUsername", false, "NewUserUsernameID");
        WriteLabelledInput(writer, LocalizeText("Password:"), "NewUserPassword", true, "");
        WriteLabelledInput(writer, LocalizeText("Re-type Password:"), "NewUserPassword2", true, "");
        writer.EndTable();
        writer.WriteHiddenInput(kFormTokenParameter, MakeFormToken(secret));
        writer.WriteHiddenInput("NewUserIsAdmin", "1");
        writer.WriteHiddenInput("FirstTime", "1");
        writer.WriteHiddenInput("newUserFormSubmit", "1");
        writer.WriteSubmitButton(LocalizeText("Next"));
        writer.EndForm();
    } else {
        writer.WriteEscapedText(
            LocalizeText("Please open Web Reports from the local host to create the initial Administrative login."));
    }
    WriteLoginPageEnd(writer);
}

void ServeLoggingIn(PageContext& context) {
    URLParameters next = context.parameters;
    const std::string page = next.TakeValue("fwdpage");
    next.Remove("page");
    next.AddValue("page", page);
    RedirectAfterLogin(context.writer, context.cookies, next);
}
