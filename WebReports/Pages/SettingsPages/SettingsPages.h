#pragma once
// The settings pages of the web-reports server: the databases it reports
// over ("Settings", "AddToDB", "AddToDB2", "EditRemoteDB", "DeleteDB",
// "DeleteDB2", "CheckConnections"), the cache ("CacheSettings"), the
// database options ("DatabaseOptions") and the store statistics
// ("StoreStats").
//
// Only an administrator sees or changes them (the statistics are open to
// every user), and a change is taken only from a posted form with the
// login's form token. Database passwords go into the databases' password
// files, never into the settings store or back into a page.

#include <cstdint>
#include <string>
#include <vector>

#include "WebReports/Data/RemoteDatabaseEntry/RemoteDatabaseEntry.h"
#include "WebReports/Web/Html/HtmlAttributes.h"

class JavaScriptIncludeList;
class WebReportsDataContext;
class WebReportsHTML;
class WebReportsSession;
struct PageContext;

void InstallSettingsPages();

void PrintSettingsPage(PageContext& page);
void PrintRemoteDatabaseList(WebReportsHTML& writer, JavaScriptIncludeList& scripts,
                             const std::vector<RemoteDatabaseEntry>& databases);
void PrintLocalDatabaseSettings(WebReportsHTML& writer);

// A form whose one button goes back to the Settings page.
void WriteSettingsCancelForm(WebReportsHTML& writer, const std::string& label);
// The buttons under a settings form: "Submit" (running the script that
// posts the form) and "Cancel" (back to the Settings page).
void WriteSettingsFormButtons(WebReportsHTML& writer, const AttributeScript& submitScript);

void PrintCacheSettingsPage(PageContext& page);
void PrintCheckConnectionsPage(PageContext& page);
void PrintDatabaseOptionsPage(PageContext& page);

void PrintAddToDBPage(PageContext& page);
void PrintRemoteDatabaseForm(PageContext& page, bool editMode, const RemoteDatabaseEntry& entry,
                             const std::string& error);
// Saves a submitted entry that passed the checks (asking first when the name
// is registered and overwrite is off).
void PrintAddToDBPage2(PageContext& page, RemoteDatabaseEntry& entry, bool overwrite);
void PrintDeleteDBPage(PageContext& page);
void PrintDeleteDBPage2(PageContext& page);

// ---- Store statistics ----
void PrintStoreStatsPage(PageContext& page);
void WriteProcessMemoryStatistics(WebReportsHTML& writer);
// The session's table; returns the sum of its byte rows.
std::uint64_t WriteSessionStatistics(WebReportsHTML& writer, WebReportsSession& session);
void WriteAllSessionStatistics(WebReportsHTML& writer, WebReportsDataContext& context);
