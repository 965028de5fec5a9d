// The user list, "UserMgmt": the administrators' list of every web-reports
// user with the links to each user's page, sorted by name or user class and
// paged; any other user is sent on to the own account's page.

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/UserPages/UserPageSupport.h"
#include "WebReports/Pages/UserPages/UserPages.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"
#include "WebReports/Web/ReportCore/ReportBase.h"
#include "WebReports/Web/ReportCore/ResultTables.h"

namespace {

constexpr std::int32_t kNameColumn = 0;
constexpr std::int32_t kTypeColumn = 31;
constexpr std::int32_t kOptionsColumn = 42;

// The confirmation line a "msg" value selects ("" for any other).
std::string ConfirmationOf(const std::string& message) {
    if (message == "editUserSettings") return LocalizeText("User settings have been updated!");
    if (message == "pwdchange") return LocalizeText("Password has been updated.");
    if (message == "userdefaults") return LocalizeText("User defaults have been updated.");
    if (message == "userprivs") return LocalizeText("User privileges have been updated.");
    if (message == "newuser") return LocalizeText("The user has been successfully created.");
    return std::string();
}

using UserTable = ColumnTable<WebReportsUser, PageContext>;

// The user list's columns; the row of the own account is marked.
const UserTable& UserColumns() {
    using Row = WebReportsUser;
    static const UserTable columns(
        {
            {kNameColumn, "Name", true,
             [](const PageContext& page, const Row& row) { return page.writer.Escaped(row.GetName()); },
             [](const Row& a, const Row& b, const RowSortContext&) {
                 return CompareSortValues(a.GetName(), b.GetName());
             }},
            {kTypeColumn, "Type", true,
             [](const PageContext& page, const Row& row) { return page.writer.Escaped(row.GetTypeText()); },
             [](const Row& a, const Row& b, const RowSortContext&) {
                 return CompareSortValues(a.GetTypeText(), b.GetTypeText());
             }},
            {kOptionsColumn,
             "Options",
             false,
             [](const PageContext& page, const Row& row) {
                 Html options = page.writer.MakeLink(UserPageAddress("EditUser2", "UsernameToEdit", row.GetName()),
                                                     LocalizeText("Edit"));
                 options += Html::Literal("&nbsp;&nbsp;&nbsp;");
                 if (!IsOwnAccount(page, row.GetName()))
                     options += page.writer.MakeLink(UserPageAddress("DeleteUser", "UserToDelete", row.GetName()),
                                                     " " + LocalizeText("Delete"));
                 return options;
             },
             {}},
        },
        UserTable::UnknownKind::kRaise, [](const PageContext& page, const Row& row) {
            return IsOwnAccount(page, row.GetName()) ? HtmlAttributes("style=\"background-color: #EEBE33\"")
                                                     : HtmlAttributes();
        });
    return columns;
}

}  // namespace

int CompareRowsByColumn(const WebReportsUser& a, const WebReportsUser& b, const RowSortContext& context,
                        const ReportColumn& column) {
    return UserColumns().CompareRows(a, b, context, column);
}

void UserMgmtPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    if (!page.user.IsAdmin()) {
        writer.WriteRedirect(UserPageAddress("EditUser2", "UsernameToEdit", page.user.GetName()));
        return;
    }
    const std::int32_t resultPage = page.parameters.GetIntOrDefault("ResultPage", 0);
    JavaScriptIncludeList scripts;
    scripts.IncludeProgressScripts();
    StartUserPage(page, scripts, LocalizeText("User Management"));
    ReportProgress progress = writer.IsNormal() ? WriteProgressBar(writer, scripts) : ReportProgress();

    WebReportsODBCDatabase& database = page.dataContext.GetReportingDatabase();
    WebReportsObjectList<WebReportsUser> users;
    for (WebReportsUser user : database.GetAllUsers()) {
        database.LoadUserSettings(user);
        users.Add(user);
    }
    progress.SetPosition(200);

    const std::string confirmation = ConfirmationOf(page.parameters.GetValueOrEmpty("msg"));
    if (!confirmation.empty()) writer.WriteSuccessBox(writer.Escaped(confirmation));

    const UserTable& table = UserColumns();
    const ReportColumnList columns = table.Choose({kNameColumn, kTypeColumn, kOptionsColumn});
    progress.SetRange(200, 900);
    const ColumnSortOrder order = ColumnSortOrder::KeepingParameters(page.parameters, "");
    table.Sort(users, RowSortContext{page.dataContext, order, columns});
    WriteResultTable(writer, {page.user, page.parameters, resultPage, "", LocalizeText("user"), LocalizeText("users")},
                     table, columns, page, users, progress);
    writer.WriteLineBreak();
    writer.WriteRawLine(Html::Literal("<a href=\"/webreports?page=AdministerUsers\">") +
                        writer.Escaped(LocalizeText("Add New User")) + Html::Literal("</a>"));
    writer.WriteRawLine(Html::Literal("<a href=\"/webreports?page=EditAllUsers\">") +
                        writer.Escaped(LocalizeText("User Options")) + Html::Literal("</a>"));
    writer.WriteLineBreak();
    writer.EndReportPage();
}
