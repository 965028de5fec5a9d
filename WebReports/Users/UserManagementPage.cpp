// The user list, "UserMgmt": the administrators' list of every web-reports
// user with the links to each user's page, sorted by name or user class and
// paged; any other user is sent on to the own account's page.

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Context/WebReportsDataContext.h"
#include "WebReports/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Html/JavaScriptIncludeList.h"
#include "WebReports/Html/PagingControls.h"
#include "WebReports/Html/ResultPager.h"
#include "WebReports/Html/WebReportsHTML.h"
#include "WebReports/ReportCore/PageContext.h"
#include "WebReports/ReportCore/ReportBase.h"
#include "WebReports/ReportCore/ResultTables.h"
#include "WebReports/Request/URLParameters.h"
#include "WebReports/Users/UserPageSupport.h"
#include "WebReports/Users/UserPages.h"
#include "WebReports/Users/WebReportsUser.h"

namespace {

// These kinds tie the column list built in UserMgmtPage to the branches of CompareRowsByColumn, so
// a new sortable column needs a kind here, an entry there and a branch in the comparison.
constexpr std::int32_t kNameColumn = 0;
constexpr std::int32_t kTypeColumn = 31;
constexpr std::int32_t kOptionsColumn = 42;

// The confirmation line a "msg" value selects ("" for any other).
std::string ConfirmationOf(const std::string& message) {
    // The message is matched exactly, case included, and picks a fixed text, so the request's own
    // words do not reach the page.
    if (message == "editUserSettings") return LocalizeText("User settings have been updated!");
    if (message == "pwdchange") return LocalizeText("Password has been updated.");
    if (message == "userdefaults") return LocalizeText("User defaults have been updated.");
    if (message == "userprivs") return LocalizeText("User privileges have been updated.");
    if (message == "newuser") return LocalizeText("The user has been successfully created.");
    return std::string();
}

// Writes the three cells of one user in the order in which UserMgmtPage adds its columns; a change
// of order in one place needs the same change in the other. WriteUserRows opens and closes the row
// around it.
void WriteUserRow(PageContext& page, const WebReportsUser& row) {
    WebReportsHTML& writer = page.writer;
    const bool own = IsOwnAccount(page, row.GetName());
    // The highlight colour goes on each cell rather than on the row, so the same attributes are
    // handed to all three cells.
    const std::string attributes = own ? "style=\"background-color: #EEBE33\"" : "";
    writer.WriteStripedCell(writer.EscapeText(row.GetName()), attributes);
    writer.WriteStripedCell(writer.EscapeText(row.GetTypeText()), attributes);
    std::string options =
        writer.MakeLink(UserPageAddress("EditUser2", "UsernameToEdit", row.GetName()), LocalizeText("Edit"));
    options += "&nbsp;&nbsp;&nbsp;";
    // The administrator's own row offers Edit alone, without a Delete link.
    if (!own)
        options +=
            writer.MakeLink(UserPageAddress("DeleteUser", "UserToDelete", row.GetName()), " " + LocalizeText("Delete"));
    writer.WriteStripedCell(options, attributes);
}

// Walks the whole sorted list, not just the visible part: the pager decides by its running
// position whether a user belongs to the requested page.
void WriteUserRows(PageContext& page, ResultPager& pager, const WebReportsObjectList<WebReportsUser>& users,
                   ReportProgress& progress) {
    // The step count is that of all users, because Step runs for rows on other pages too.
    progress.Start(static_cast<std::uint32_t>(users.Size()));
    for (std::size_t i = 0; i < users.Size(); ++i) {
        progress.Step();
        if (pager.IsCurrentRowOnPage()) {
            page.writer.StartStripedRow("");
            WriteUserRow(page, users.At(i));
            page.writer.EndRow();
        }
        // Must run for skipped rows as well, or the pager would stay at its position and not reach
        // a later page.
        pager.NextRow();
    }
}

}  // namespace

// Orders two users by name or by the text of their type, the same text the Type cell shows, so the
// order matches what the reader sees.
int CompareRowsByColumn(const WebReportsUser& a, const WebReportsUser& b, const RowSortContext&,
                        const ReportColumn& column) {
    if (column.kind == kNameColumn) return CompareSortValues(a.GetName(), b.GetName());
    if (column.kind == kTypeColumn) return CompareSortValues(a.GetTypeText(), b.GetTypeText());
    // The Options kind ends here as well; it has no branch because the column holds links and no
    // value to sort by.
    throw UnknownColumnException();
}

void UserMgmtPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    // The redirect has to come before StartUserPage, which writes the response head.
    if (!page.user.IsAdmin()) {
        writer.WriteRedirect(UserPageAddress("EditUser2", "UsernameToEdit", page.user.GetName()));
        return;
    }
    const std::int32_t resultPage = page.parameters.GetIntOrDefault("ResultPage", 0);
    JavaScriptIncludeList scripts;
    // The list must hold the progress scripts before StartUserPage passes it on to the page start.
    scripts.IncludeProgressScripts();
    StartUserPage(page, scripts, LocalizeText("User Management"));
    // Other output forms get a default progress object, so the calls below need no check of the
    // output mode.
    ReportProgress progress = writer.IsNormal() ? WriteProgressBar(writer, scripts) : ReportProgress();

    WebReportsODBCDatabase& database = page.dataContext.GetReportingDatabase();
    WebReportsObjectList<WebReportsUser> users;
    // The loop variable is a copy, which LoadUserSettings can fill before it is added. Every user
    // is loaded, not just one page of them, since the sort needs the full list.
    for (WebReportsUser user : database.GetAllUsers()) {
        database.LoadUserSettings(user);
        users.Add(user);
    }
    progress.SetPosition(200);

    const std::string confirmation = ConfirmationOf(page.parameters.GetValueOrEmpty("msg"));
    if (!confirmation.empty()) writer.WriteSuccessBox(writer.EscapeText(confirmation));

    ReportColumnList columns;
    columns.Add(kNameColumn, LocalizeText("Name"), true);
    columns.Add(kTypeColumn, LocalizeText("Type"), true);
    columns.Add(kOptionsColumn, LocalizeText("Options"), false);
    progress.SetRange(200, 900);
    const ColumnSortOrder order = ColumnSortOrder::KeepingParameters(page.parameters, "");
    // Sorting comes before paging because the pager picks rows by their position in the list.
    users.Sort(RowSortContext{page.dataContext, order, columns});

    ResultPager pager(static_cast<std::int32_t>(users.Size()), page.user.GetResultsPerPage(), resultPage,
                      !writer.IsNormal());
    PrintListTableHeader(writer, page.user, columns, pager, page.parameters, "", LocalizeText("user"),
                         LocalizeText("users"));
    WriteUserRows(page, pager, users, progress);
    writer.EndTable();
    WritePagingControls(writer, page.parameters, pager, "");
    writer.WriteLineBreak();
    writer.WriteRawLine("<a href=\"/webreports?page=AdministerUsers\">" +
                        writer.EscapeText(LocalizeText("Add New User")) + "</a>");
    writer.WriteRawLine("<a href=\"/webreports?page=EditAllUsers\">" + writer.EscapeText(LocalizeText("User Options")) +
                        "</a>");
    writer.WriteLineBreak();
    writer.EndReportPage();
}
