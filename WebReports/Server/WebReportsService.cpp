#include "WebReports/Server/WebReportsService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Format/LocaleNumbers.h"
#include "Sharewell/HTTP/Server/HTTPPlugIn.h"
#include "Sharewell/HTTP/Server/HTTPServerConfiguration.h"
#include "Sharewell/HTTP/Server/HTTPServerErrors.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/Log/StatusUpdater.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Language/UILanguage.h"
#include "WebReports/Base/Relevance/EngineLoading.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Data/Context/WebReportsGlobalState.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/Sessions/SessionGlobalState.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/ActionReports/ReportActionList.h"
#include "WebReports/Pages/ActivityPages/ActivityPages.h"
#include "WebReports/Pages/ActivityRuns/ActivityScheduler.h"
#include "WebReports/Pages/AnalysisReports/AnalysisReports.h"
#include "WebReports/Pages/AssetReports/AssetReports.h"
#include "WebReports/Pages/ComputerReports/ReportComputerList.h"
#include "WebReports/Pages/Email/EmailPages.h"
#include "WebReports/Pages/FilterPages/FilterPages.h"
#include "WebReports/Pages/IssueReports/IssueReports.h"
#include "WebReports/Pages/OperatorReports/OperatorReports.h"
#include "WebReports/Pages/Overview/OverviewPage.h"
#include "WebReports/Pages/PatchelReports/PatchelReports.h"
#include "WebReports/Pages/PropertyReports/PropertyReports.h"
#include "WebReports/Pages/RefreshPages/RefreshPages.h"
#include "WebReports/Pages/RelevancePages/CustomReportPage.h"
#include "WebReports/Pages/RelevancePages/RelevancePages.h"
#include "WebReports/Pages/SavedReportPages/SavedReportPages.h"
#include "WebReports/Pages/SettingsPages/SettingsPages.h"
#include "WebReports/Pages/UserPages/UserPages.h"
#include "WebReports/Server/ReportingDatabaseLogin.h"
#include "WebReports/Server/StartupSettings.h"
#include "WebReports/Server/WebReportsServer.h"
#include "WebReports/Web/Login/FirstUserSetupCode.h"
#include "WebReports/Web/Router/Dispatch.h"
#include "Windows/Log/RegistryControlledLogWriter.h"
#include "Windows/Service/ServiceReadiness.h"
#include "Windows/Service/ServiceStartError.h"
#include "Windows/Service/SystemService.h"

bool InitWebReportsInstance() {
    static LogWriterRegistration logging(std::make_unique<RegistryControlledLogWriter>(
        HKEY_LOCAL_MACHINE, kWebReportsKeyPath, "LogPath", "LogOn", "EnabledLogs", true,
        std::vector<std::string>{"debug", "critical", "memory", "store_usage"}));
    LogDebugLine("Initializing Web Reports version " + WebReportsConfiguration().GetVersion());
    InitializeUILanguage();
    // Numbers on the pages (the progress page's percentages) in the format
    // of the locale the server runs in.
    const std::string numberLocale = UseNumberFormatOfProcessLocale();
    LogDebugLine("Numbers written in the format of locale: " + (numberLocale.empty() ? "C" : numberLocale));
    if (!LoadEngineAndLibraries([](const std::string& message) { LogDebugLine(message); })) {
        LogDebugLine("InitInstance: LoadEngineAndLibraries Failed.");
        return false;
    }
    InstallRouterPages();
    InstallRelevancePages();
    InstallRefreshPages();
    InstallComputerReports();
    InstallPropertyReports();
    InstallOperatorReports();
    InstallAssetReports();
    InstallActionReports();
    InstallAnalysisReports();
    InstallPatchelReports();
    InstallIssueReports();
    InstallUserPages();
    InstallFilterPages();
    InstallOverviewPage();
    // The scheduling thread runs the activities that are due; their pages.
    InstallScheduledActivityRuns();
    InstallActivityPages();
    // Mail: the pages, and the sender every activity mails through.
    InstallEmailPages();
    // The databases, cache and options of the server.
    InstallSettingsPages();
    // Saving, importing, deleting and renaming reports, and opening them.
    InstallSavedReportPages();
    // A custom report's "Edit" opens the saved-report editor for it.
    InstallCustomReportEditor(EditCustomReportPage);
    // The enterprise databases of the registry list, kept in memory and
    // refreshed by the global state's background thread.
    WebReportsGlobalState::InstallFactory([](WebReportsODBCDatabase& reportingDatabase) {
        auto state = std::make_unique<SessionGlobalState>(WebReportsConfiguration::Instance());
        state->Start(&reportingDatabase);
        return state;
    });
    return true;
}

namespace {

// Logs into the reporting database; once in, while no user exists, the
// first administrator needs a set-up code that only the console and the
// status log show. The reason, in words, when the login fails: no code is
// shown then, as none could create an administrator.
std::optional<std::string> LogIntoReportingDatabase(StatusUpdater& status) {
    bool noUser = true;
    try {
        WebReportsODBCDatabase& database = WebReportsODBCDatabase::Instance();
        database.Connect(WebReportsConfiguration::Instance().GetDSNConnectionString());
        noUser = database.GetAllUsers().empty();
    } catch (...) {
        WebReportsODBCDatabase::Instance().SetConnected(false);
        return DescribeCurrentException();
    }
    if (!noUser) {
        EndFirstUserSetupCode();
        return std::nullopt;
    }
    const std::string line =
        "WebReportsServer: No user exists yet. Create the first administrator at the "
        "server's address from this machine with the set-up code " +
        StartFirstUserSetupCode();
    status.LogMessage(line);
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
    return std::nullopt;
}

// The reporting database, its login and where the password comes from, as
// the readiness lines name them.
std::string ReportingDatabaseText() {
    const WebReportsConfiguration::Settings settings = WebReportsConfiguration::Instance().GetSettings();
    return "the reporting database " + settings.localDBDatabase + " as " + settings.userName + " (data source " +
           settings.localDBDSN + ", " + DatabasePasswordSource(settings.password) + ")";
}

// The status log holds the first administrator's set-up code: like the
// debug log, it is the server account's alone, also when an earlier run or
// tool left it readable to others.
void KeepStatusLogPrivate(const std::string& path) {
    if (path.empty()) return;
    const DescriptorHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file.IsOpen()) return;  // the status updater says why it cannot write there
    if (::fchmod(file.Get(), 0600) != 0)
        std::fprintf(stderr, "The status log %s could not be made private.\n", path.c_str());
}

// Ends the sessions' threads when it goes out of scope.
class BackgroundWorkStop {
public:
    explicit BackgroundWorkStop(WebReportsGlobalState& global) : global_(global) {}
    BackgroundWorkStop(const BackgroundWorkStop&) = delete;
    BackgroundWorkStop& operator=(const BackgroundWorkStop&) = delete;
    ~BackgroundWorkStop() { global_.StopBackgroundWork(); }

private:
    WebReportsGlobalState& global_;
};

}  // namespace

void WebReportsService::Run() {
    HTTPServerConfiguration configuration("WebReports");
    const std::string statusLog = ResolveLogFilePath(configuration.LogFilePath.GetText());
    KeepStatusLogPrivate(statusLog);
    status_.SetLogFilePath(statusLog);
    if (stopping_) status_.RequestAbort();
    CheckWebReportsStartupSettings();
    HTTPPlugInRegistry::Instance().StartAll();
    WebReportsServer server(status_, nullptr);
    server.Configure(configuration);
    try {
        server.Initialize();
    } catch (const SocketSetupError& error) {
        throw ServiceStartError(std::string("The web-reports server cannot start: ") + error.what());
    }
    WebReportsODBCDatabase& reportingDatabase = WebReportsODBCDatabase::Instance();
    WebReportsGlobalState& global = WebReportsGlobalState::Instance(reportingDatabase);
    // The sessions' threads end before Run returns, whichever way it ends:
    // the process-wide objects a pass uses are destroyed at exit.
    const BackgroundWorkStop stopBackgroundWork(global);
    // Ready once it has logged into the reporting database: the first try
    // once the port is bound and the server is set up, so that whoever waits
    // for the set-up code finds a server that serves, still before the loop
    // takes the first request; while the login fails, it is tried again.
    ServiceReadiness readiness(kWebReportsServiceName,
                               {.ready = ready_, .statusLine = statusLine_, .log = [this](const std::string& text) {
                                    status_.LogMessage(text);
                                    LogDebugLine(text);
                                    std::fprintf(stderr, "%s\n", text.c_str());
                                }});
    ReportingDatabaseLogin login(readiness, ReportingDatabaseText(),
                                 [this] { return LogIntoReportingDatabase(status_); });
    login.Start();
    server.Run();
    login.Stop();
    server.Close();
    if (stopping_) HTTPPlugInRegistry::Instance().StopAllAndWait(status_);
}

void WebReportsService::Stop() {
    // Before the listener closes: a scheduled run whose PDF maker finds no
    // page to print from now on was cut by this stop.
    NoteServerStopping();
    stopping_ = true;
    status_.RequestAbort();
}

int WebReportsServiceEntry(int argc, char** argv) {
    static LogFileStatusUpdater status(static_cast<const char*>(nullptr), 0);
    WebReportsService service(status);
    SystemService host(
        kWebReportsServiceName, kWebReportsDisplayName, [&service] { service.Run(); }, [&service] { service.Stop(); });
    // Mailed and archived pages become PDFs in chromium (VNTMakePDF).
    host.SetSandboxNeeds({.startsBrowser = true});
    // A start that fails is in the status log, beside the set-up code.
    host.SetFailureLog(status);
    // Ready once it has logged into the reporting database.
    host.SetReadyWhenReported();
    service.SetReadinessReporting([&host] { host.ReportReady(); },
                                  [&host](const std::string& text) { host.ReportStatusText(text); });
    return host.Run(argc, argv);
}
