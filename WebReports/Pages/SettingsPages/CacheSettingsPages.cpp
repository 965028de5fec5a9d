// "CacheSettings": how often the databases' data is refreshed and whether the
// session cache files are written; "CheckConnections": the connection of one
// or every registered database tested in a small window.

#include <cstdlib>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabases.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/SettingsPages/SettingsPages.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Frame/ErrorPages.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

bool IsTrueFlagText(const std::string& value) { return !value.empty() && value != "0"; }

Html CacheDatabaseName(WebReportsHTML& writer, const RemoteDatabaseEntry& database) {
    return database.disabled ? writer.ApplyFontStyle(writer.Escaped(database.name), kStyleItalic)
                             : writer.Escaped(database.name);
}

}  // namespace

void PrintCacheSettingsPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    if (!page.user.IsAdmin()) {
        writer.WriteRedirect("/webreports?page=EditUser2&" +
                             URLParameter::WithValue("UsernameToEdit", page.user.GetName()).ToQueryPart());
        return;
    }
    WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
    const URLParameters& parameters = page.parameters;
    const std::string title = LocalizeText("Cache Settings");
    std::string error;
    const bool changing = parameters.HasParameter("RefreshPeriod") || parameters.HasParameter("CacheOn");
    if (changing && !CheckFormToken(page, title)) return;
    if (parameters.HasParameter("RefreshPeriod")) {
        const std::string period = parameters.GetValue("RefreshPeriod");
        if (std::atoi(period.c_str()) <= 15)
            error += " " + LocalizeText("Refresh period must be an integer greater than 15.") + " ";
        else
            configuration.SetDatabaseValue("RefreshSeconds", period);
    }
    if (parameters.HasParameter("CacheOn")) {
        configuration.SetDatabaseValue("WriteCacheToDisk",
                                       IsTrueFlagText(parameters.GetValueOrEmpty("CacheOn")) ? "1" : "0");
        if (parameters.HasParameter("CacheWritePeriod")) {
            const std::string period = parameters.GetValue("CacheWritePeriod");
            if (std::atoi(period.c_str()) <= 0)
                error += " " + LocalizeText("Write cache period must be greater than 0.") + " ";
            else
                configuration.SetDatabaseValue("CacheWritePeriod", period);
        }
    }
    if (error.empty() && parameters.GetBoolOrDefault("FormSubmit", false)) {
        writer.WriteRedirect("/webreports?page=Settings&msg=cachesettings");
        return;
    }

    writer.WriteHTMLResponseHead();
    JavaScriptIncludeList scripts;
    PageStart start{writer, &page.dataContext, page.pageFlag, &page.user, &page.cookies, &page.parameters, scripts};
    start.title = title;
    start.navigationHistoryIndex = parameters.GetIntOrDefault("navHistoryIndex", -1);
    WritePageBodyStart(start);
    if (!error.empty()) writer.WriteRedText(error);
    writer.StartStripedTable("width=\"70%\"", "", "");
    writer.StartRow("");
    writer.WriteCell(writer.ApplyFontStyle(writer.Escaped(LocalizeText("Database")), kStyleBold | kStyleUnderline), "");
    writer.WriteCell(
        writer.ApplyFontStyle(writer.Escaped(LocalizeText("Last Time Cache Written")), kStyleBold | kStyleUnderline),
        "");
    writer.EndRow();
    for (const RemoteDatabaseEntry& database : page.dataContext.GetGlobalState().EnumerateRemoteDatabases()) {
        writer.StartStripedRow("");
        writer.WriteStripedCell(CacheDatabaseName(writer, database), "");
        writer.WriteStripedCell(database.lastTimeCacheWritten == 0
                                    ? writer.ApplyFontStyle(writer.Escaped(LocalizeText("<not found>")), kStyleItalic)
                                    : writer.Escaped(FormatLongLocalDateTime(database.lastTimeCacheWritten)),
                                "");
        writer.EndRow();
    }
    writer.EndTable();

    const WebReportsConfiguration::Settings settings = configuration.GetSettings();
    writer.StartReportsForm("POST", "cacheForm", "", "");
    writer.WriteHiddenInput("page", "CacheSettings");
    writer.WriteHiddenInput("FormSubmit", "1");
    WriteFormTokenInput(writer, page.dataContext);
    writer.WriteText(LocalizeHtmlWithArgument(
        "Refresh cache every &nbsp; {periodinput} &nbsp; seconds.",
        writer.MakeTextInput("RefreshPeriod", 3, std::to_string(settings.refreshSeconds), "RefreshPeriod")));
    writer.WriteLineBreak();
    writer.WriteLineBreak();
    writer.WriteRadioButton(
        "CacheOn", "1",
        LocalizeHtmlWithArgument("Write the cache out every &nbsp; {textInputHTML} &nbsp; hours.",
                                 writer.MakeTextInput("CacheWritePeriod", 3, std::to_string(settings.cacheWritePeriod),
                                                      "CacheWritePeriodID")),
        "cacheOn", settings.writeCacheToDisk, true);
    writer.WriteRadioButton("CacheOn", "0",
                            writer.Escaped(LocalizeText("Reload cache from database on server startup.")), "cacheOff",
                            !settings.writeCacheToDisk, true);
    writer.WriteLineBreak();
    writer.EndForm();
    WriteSettingsFormButtons(writer, "cacheForm.submit();");
    writer.EndReportPage();
}

void PrintCheckConnectionsPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    const std::string remote = page.parameters.GetValueOrEmpty("RemoteDB");
    writer.SetOutputMode(kOutputSimple);
    const std::string title = LocalizeText("Check Connections");
    // A test connects a database (a switched-off one too): administrators only.
    if (!page.user.IsAdmin()) {
        writer.SetHTTPStatus("403 Forbidden");
        WriteErrorPage(writer, &page.dataContext, &page.user, &page.cookies, &page.parameters, title,
                       LocalizeText("Only administrators are allowed on this page."));
        return;
    }
    writer.WriteHTMLResponseHead();
    JavaScriptIncludeList scripts;
    PageStart start{writer, &page.dataContext, page.pageFlag, &page.user, &page.cookies, &page.parameters, scripts};
    start.title = title;
    WritePageBodyStart(start);
    std::vector<RemoteDatabaseEntry> databases;
    if (!remote.empty()) {
        RemoteDatabaseEntry entry(remote);
        ReadRemoteDatabase(entry);
        databases.push_back(entry);
    } else {
        databases = page.dataContext.GetGlobalState().EnumerateRemoteDatabases();
    }
    const std::string images = WebReportsConfiguration::Instance().GetImagesURL();
    writer.StartTable("cellspacing=\"5\"");
    for (const RemoteDatabaseEntry& database : databases) {
        std::string message = LocalizeText("Success ");
        const bool success = page.dataContext.TestConnection(database, message);
        writer.StartRow("");
        writer.WriteCell(success ? writer.MakeImage("check.bmp", images, -1, -1, LocalizeText("OK"), "")
                                 : writer.MakeImage("x.bmp", images, -1, -1, "X", ""),
                         "");
        writer.WriteCell(CacheDatabaseName(writer, database), "");
        writer.WriteCell(writer.Escaped(message), "");
        writer.EndRow();
    }
    writer.EndTable();
    writer.StartDiv("id=\"wr_windowBottom\"");
    writer.StartReportsForm("POST", "", "", "");
    writer.WriteRaw(Html::Literal("<input type=\"button\" value=\"") +
                    writer.EscapedAttribute(LocalizeText("Close Window")) +
                    Html::Literal("\" onClick=\"window.close()\">"));
    writer.EndForm();
    writer.EndDiv();
    writer.EndReportPage();
}
