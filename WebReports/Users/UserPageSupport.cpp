/*
 * Gives the user pages their common page start, error page, account check and link format, and
 * registers their handlers. InstallUserPages enters the handlers in the shared page table under
 * the page names that UserPageAddress puts after "page=", so a link finds its handler only while
 * both spell the name alike. The other functions keep no state and work on the PageContext of the
 * current request.
 */
#include "WebReports/Users/UserPageSupport.h"

#include "WebReports/Frame/ErrorPages.h"
#include "WebReports/Frame/PageFrame.h"
#include "WebReports/Html/JavaScriptIncludeList.h"
#include "WebReports/Html/WebReportsHTML.h"
#include "WebReports/Login/FormTokens.h"
#include "WebReports/ReportCore/PageContext.h"
#include "WebReports/Request/URLParameters.h"
#include "WebReports/Router/PageTable.h"
#include "WebReports/Users/UserPages.h"
#include "WebReports/Users/WebReportsUser.h"

void StartUserPage(PageContext& page, JavaScriptIncludeList& scripts, std::string_view title,
                   const AttributeScript& onload) {
    page.writer.WriteHTMLResponseHead();
    // Without the parameter the page frame gets -1 as the navigation index.
    const std::int32_t navigation = page.parameters.GetIntOrDefault("navHistoryIndex", -1);
    WritePageBodyStart(PageStart{page.writer, &page.dataContext, page.pageFlag, &page.user, &page.cookies,
                                 &page.parameters, scripts, onload, std::string(title), 0, navigation, kActionNoBox,
                                 false});
}

void WriteUserPageError(PageContext& page, std::string_view title, std::string_view message) {
    WriteErrorPage(page.writer, &page.dataContext, &page.user, &page.cookies, &page.parameters, title, message);
}

bool IsOwnAccount(const PageContext& page, std::string_view name) { return SameUserName(page.user.GetName(), name); }

// Only the parameter and its value go through ToQueryPart; pageName is inserted as it stands and
// so has to be a name that needs no encoding.
std::string UserPageAddress(std::string_view pageName, std::string_view parameter, std::string_view name) {
    return "/webreports?page=" + std::string(pageName) + "&" +
           URLParameter::WithValue(std::string(parameter), std::string(name)).ToQueryPart();
}

// The links of the user list rely on the entries "AdministerUsers", "EditUser2", "DeleteUser" and
// "EditAllUsers"; renaming one here means changing its links too.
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
