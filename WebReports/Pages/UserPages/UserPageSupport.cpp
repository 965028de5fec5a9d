/*
 * Connects the user pages to the server and gives them their common parts. InstallUserPages files
 * each handler under the page name that a request carries, and the other functions serve those
 * handlers with a frame, an error page, an account check and a link address. The writer, user,
 * cookies and parameters come from the handler's PageContext and are passed on by address or
 * reference, so nothing is kept here between requests.
 */
#include "WebReports/Pages/UserPages/UserPageSupport.h"

#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/UserPages/UserPages.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Frame/ErrorPages.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"
#include "WebReports/Web/Router/PageTable.h"

void StartUserPage(PageContext& page, JavaScriptIncludeList& scripts, std::string_view title,
                   const AttributeScript& onload) {
    page.writer.WriteHTMLResponseHead();
    // A request without navHistoryIndex hands -1 to the frame.
    const std::int32_t navigation = page.parameters.GetIntOrDefault("navHistoryIndex", -1);
    WritePageBodyStart(PageStart{page.writer, &page.dataContext, page.pageFlag, &page.user, &page.cookies,
                                 &page.parameters, scripts, onload, std::string(title), 0, navigation, kActionNoBox,
                                 false});
}

void WriteUserPageError(PageContext& page, std::string_view title, std::string_view message) {
    WriteErrorPage(page.writer, &page.dataContext, &page.user, &page.cookies, &page.parameters, title, message);
}

bool IsOwnAccount(const PageContext& page, std::string_view name) { return SameUserName(page.user.GetName(), name); }

// The page name goes in as it stands, so it has to be a plain word; the last part is built by
// URLParameter. "EditUser2" gives an address that starts with "/webreports?page=EditUser2&".
std::string UserPageAddress(std::string_view pageName, std::string_view parameter, std::string_view name) {
    return "/webreports?page=" + std::string(pageName) + "&" +
           URLParameter::WithValue(std::string(parameter), std::string(name)).ToQueryPart();
}

// A name here has to equal the page value that links and forms send, or the request will not reach
// its handler.
void InstallUserPages() {
    PageTable& table = PageTable::Instance();
    table.SetPageHandler("UserMgmt", UserMgmtPage);
    table.SetPageHandler("AdministerUsers", AdministerUsersPage);
    table.SetPageHandler("EditUser2", EditUser2Page);
    table.SetPageHandler("ChangePassword", ChangePasswordPage);
    table.SetPageHandler("ChangePassword2", ChangePassword2Page);
    table.SetPageHandler("EditUserDefault", EditUserDefaultPage);
    table.SetPageHandler("EditUserDefault2", EditUserDefault2Page);
    table.SetPageHandler("DeleteUser", DeleteUserPage);
    table.SetPageHandler("ChangePrivileges", ChangePrivilegesPage);
    table.SetPageHandler("EditAllUsers", EditAllUsersPage);
}
