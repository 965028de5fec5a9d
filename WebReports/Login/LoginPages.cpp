/*
 * Writes the login page and the page for the first user, and sends the browser on to the page it
 * wanted after a login. ServeLoginPage stores the wanted page in the hidden field fwdpage and
 * posts to LoggingIn; ServeLoggingIn turns fwdpage back into page. While no users exist,
 * ServeLoginPage hands the request to ServeFirstUserPage, which shows the form and also handles
 * its submission. Cookies go out with the response head, so they must be set before it is written.
 */
#include "WebReports/Login/LoginPages.h"

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Context/WebReportsDataContext.h"
#include "WebReports/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Frame/PageFrame.h"
#include "WebReports/Html/JavaScriptIncludeList.h"
#include "WebReports/Html/WebReportsHTML.h"
#include "WebReports/Login/LoginGate.h"
#include "WebReports/ReportCore/PageContext.h"
#include "WebReports/Request/Cookies.h"
#include "WebReports/Request/URLParameters.h"
#include "WebReports/Users/WebReportsUser.h"

namespace {

// Escapes the label itself, so callers pass plain text. The id is used for text inputs only; for a
// password it is ignored.
void WriteLabelledInput(WebReportsHTML& writer, std::string_view label, std::string_view name, bool password,
                        std::string_view id) {
    writer.StartRow("");
    writer.WriteCell(writer.EscapeText(label), "");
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
                    WebReportsDataContext& context, std::uint32_t clientAddress, std::string_view message) {
    // Both removals must come before the form is written: whatever is left in the parameters is
    // copied into its hidden fields, and a logout request or old credentials would be posted again
    // with the new login.
    parameters.Remove("LogoutRequest");
    parameters.RemoveLoginParameters();
    // The message is not shown on this path.
    if (context.GetReportingDatabase().GetAllUsers().empty()) {
        ServeFirstUserPage(writer, parameters, cookies, context, clientAddress);
        return;
    }
    writer.WriteResponseHead(cookies, "text/html");
    JavaScriptIncludeList scripts;
    scripts.AddSetFocusFunction();
    WriteLoginPageStart(writer, scripts, "setFocus( 'UsernameID' )");
    writer.WriteHeading2(writer.EscapeText(LocalizeText("Login")));
    writer.StartReportsForm("POST", "LoginForm", "", "");
    // A request for page=CreateNewReport&x=1 becomes page=LoggingIn, fwdpage=CreateNewReport and
    // x=1. The page is taken out of the parameters first, or the form would hold two fields of
    // that name.
    if (parameters.HasParameter("page") && parameters.GetValueOrEmpty("page") != "LoggingIn") {
        const std::string requested = parameters.TakeValueOrEmpty("page");
        writer.WriteHiddenInput("page", "LoggingIn");
        writer.WriteHiddenInput("fwdpage", requested);
        writer.WriteHiddenRequestParameters(parameters);
    } else if (parameters.HasParameter("page")) {
        // The page is already LoggingIn, as after a failed try, so the parameters go back as they
        // came. Wrapping them again would make LoggingIn its own target.
        writer.WriteHiddenRequestParameters(parameters);
    } else {
        // No page was asked for; fwdpage is still sent, empty, because ServeLoggingIn takes its
        // value in any case.
        writer.WriteHiddenInput("page", "LoggingIn");
        writer.WriteHiddenInput("fwdpage", "");
    }
    if (!message.empty()) {
        writer.WriteText("<FONT color=red>");
        writer.WriteEscapedTextLine(message);
        writer.WriteText("</FONT>");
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

// Serves both the first display and the submission of the form. Without the two NewUser fields no
// error arises and the form is simply shown; a submission that fails falls through to the same
// form with its error above it.
void ServeFirstUserPage(WebReportsHTML& writer, URLParameters& parameters, CookieJar& cookies,
                        WebReportsDataContext& context, std::uint32_t clientAddress) {
    const bool hasName = parameters.HasParameter("NewUserUsername");
    const bool hasPassword = parameters.HasParameter("NewUserPassword");
    // Decides twice below: whether an account may be created, and whether the form is shown at
    // all.
    const bool local = IsLocalAddress(clientAddress);
    std::string error;
    if (hasName && hasPassword && local) {
        const std::string name = parameters.GetValue("NewUserUsername");
        const std::string password = parameters.GetValue("NewUserPassword");
        const std::string password2 = parameters.GetValue("NewUserPassword2");
        // The users are looked up again at submission, since an account may have been created
        // after the form was shown. Only an empty error, meaning no users and valid input, leads
        // on to the creation.
        error = context.GetReportingDatabase().GetAllUsers().empty() ? ValidateNewUser(name, password, password2)
                                                                     : LocalizeText("User accounts already exist!");
        if (error.empty()) {
            // The administrator right comes from the last argument, not from a field of the form.
            // A failed creation is reported like an existing account.
            if (!CreateWebReportsUser(context, name, password, true)) {
                error = LocalizeText("User accounts already exist!");
            } else {
                // The new administrator is logged in here, so the password
                // never travels in an address.
                WebReportsUser user;
                // The login uses just the name and password passed to it, and the redirect gets a
                // fresh list holding only page=Main, so none of the NewUser fields are sent on.
                URLParameters none;
                if (LoginUser(none, cookies, context, user, name, password)) {
                    URLParameters next;
                    next.AddValue("page", "Main");
                    RedirectAfterLogin(writer, cookies, next);
                    return;
                }
                error = LocalizeText("Invalid username or password.");
            }
        }
    } else if (hasName || hasPassword) {
        // A remote request with both fields also ends up here, but its error is not displayed: the
        // page writes errors only for a local address.
        error = LocalizeText("Insufficient information to create new user (need username and password).");
    }
    writer.WriteResponseHead(cookies, "text/html");
    JavaScriptIncludeList scripts;
    scripts.AddSetFocusFunction();
    WriteLoginPageStart(writer, scripts, "setFocus( 'NewUserUsernameID' )");
    writer.WriteHeading2(writer.EscapeText(LocalizeText("Web Reports Login")));
    if (local) {
        if (!error.empty()) {
            writer.WriteText("<FONT color=red>");
            writer.WriteEscapedText(error);
            writer.WriteText("</FONT>");
        }
        writer.StartReportsForm("POST", "FirstLoginForm", "", "");
        writer.WriteEscapedText(
            LocalizeText("Welcome to Web Reports. Please create your initial administrative user by "
                         "entering a username and password below."));
        writer.StartTable("");
        WriteLabelledInput(writer, LocalizeText("Username") + ":", "NewUserUsername", false, "NewUserUsernameID");
        WriteLabelledInput(writer, LocalizeText("Password:"), "NewUserPassword", true, "");
        WriteLabelledInput(writer, LocalizeText("Re-type Password:"), "NewUserPassword2", true, "");
        writer.EndTable();
        writer.WriteHiddenInput("NewUserIsAdmin", "1");
        writer.WriteHiddenInput("FirstTime", "1");
        writer.WriteHiddenInput("newUserFormSubmit", "1");
        writer.WriteSubmitButton(LocalizeText("Next"));
        writer.EndForm();
    } else {
        // A remote client gets this notice in place of the form, whatever it submitted.
        writer.WriteEscapedText(
            LocalizeText("Please open Web Reports from the local host to create the initial Administrative login."));
    }
    WriteLoginPageEnd(writer);
}

// Reached by the post of the login form. For page=LoggingIn, fwdpage=CreateNewReport and x=1 the
// browser is sent on with x=1 and page=CreateNewReport.
void ServeLoggingIn(PageContext& context) {
    // Works on a copy, so the parameters of the context stay as they were received.
    URLParameters next = context.parameters;
    const std::string page = next.TakeValue("fwdpage");
    // LoggingIn has to go before the wanted page is added; otherwise the old value would remain
    // beside the new one and could lead the browser back here.
    next.Remove("page");
    next.AddValue("page", page);
    RedirectAfterLogin(context.writer, context.cookies, next);
}
