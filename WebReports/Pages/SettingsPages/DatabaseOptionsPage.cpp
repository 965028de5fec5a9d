// "DatabaseOptions": relevance evaluation switched off for the whole server.

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/SettingsPages/SettingsPages.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Frame/ErrorPages.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"
#include "WebReports/Web/Router/PageTable.h"

void PrintDatabaseOptionsPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    const std::string title = LocalizeText("Database Options");
    if (!page.user.IsAdmin()) {
        writer.SetHTTPStatus("403 Forbidden");
        WriteErrorPage(writer, &page.dataContext, &page.user, &page.cookies, &page.parameters, title,
                       LocalizeText("The Database Options page is only available to administrative users."));
        return;
    }
    URLParameters copy = page.parameters;
    std::string value = copy.TakeValueOrEmpty("disableRelevance");
    if (copy.TakeBoolOrDefault("formSubmit", false)) {
        if (!CheckFormToken(page, title)) return;
        if (value.empty()) value = "0";
        WebReportsConfiguration::Instance().SetDatabaseValue("DisableRelevance", value);
        writer.WriteRedirect("/webreports?page=Settings&msg=dboptions");
        return;
    }
    writer.WriteHTMLResponseHead();
    JavaScriptIncludeList scripts;
    PageStart start{writer, &page.dataContext, page.pageFlag, &page.user, &page.cookies, &page.parameters, scripts};
    start.title = title;
    start.navigationHistoryIndex = copy.TakeIntOrDefault("navHistoryIndex", -1);
    WritePageBodyStart(start);
    writer.StartReportsForm("POST", "dbOptionForm", "", "");
    writer.WriteHiddenInput("formSubmit", "1");
    writer.WriteHiddenRequestParameters(copy);
    WriteFormTokenInput(writer, page.dataContext);
    writer.WriteCheckbox(LocalizeText("Disable relevance evaluation."), "disableRelevance", "1", "disableRelevanceID",
                         WebReportsConfiguration::Instance().GetDisableRelevance());
    writer.WriteLineBreak();
    writer.WriteRaw(writer.Spaces(6));
    writer.WriteEscapedTextLine(LocalizeText(
        "Disabling relevance will disable Custom Reports and any Scheduled Activities that run based on relevance."));
    writer.EndForm();
    WriteSettingsFormButtons(writer, "dbOptionForm.submit()");
    writer.EndReportPage();
}

void InstallSettingsPages() {
    PageTable& table = PageTable::Instance();
    table.SetPageHandler("Settings", PrintSettingsPage);
    table.SetPageHandler("CacheSettings", PrintCacheSettingsPage);
    table.SetPageHandler("CheckConnections", PrintCheckConnectionsPage);
    table.SetPageHandler("DatabaseOptions", PrintDatabaseOptionsPage);
    table.SetPageHandler("AddToDB", PrintAddToDBPage);
    table.SetPageHandler("AddToDB2", PrintAddToDBPage);
    table.SetPageHandler("EditRemoteDB", PrintAddToDBPage);
    table.SetPageHandler("DeleteDB", PrintDeleteDBPage);
    table.SetPageHandler("DeleteDB2", PrintDeleteDBPage2);
    table.SetPageHandler("StoreStats", PrintStoreStatsPage);
}
