#include "WebReports/Data/Sessions/WebReportsSession.h"

#include <strings.h>

#include "Database/Interface/DatabaseVersion.h"
#include "Database/Queries/Sites/SiteReads.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeText.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Data/Sessions/SessionCacheFile.h"

namespace {

// Set while a foreground task runs on this process's servicing thread, so a
// task that calls back into the servicing does not nest another one.
std::atomic<bool> servicingForegroundTask{false};

}  // namespace

WebReportsSession::WebReportsSession(std::shared_ptr<DatabaseConnection> connection, std::string databaseName,
                                     std::int32_t databaseNumber, const FileLocation& referenceFolder,
                                     const FileLocation& dataFolder, const FileLocation& privateDataFolder) {
    if (!connection) throw BadConnectionPointer();
    private_ = std::make_unique<WebReportsSessionPrivate>(
        std::move(connection), std::move(databaseName), databaseNumber, referenceFolder, dataFolder, privateDataFolder);
    private_->adminFields = GetPrefixedAdminFields(GetConnection());
    ReadPatchelVisibilityDefaults();
    WebReportsSessionPrivate& data = *private_;
    data.siteStore.GetSitesChangedSignal().connect(
        [&data] { data.tasks.Queue(data.patchelStore.CreateRefreshTask(*data.taskConnection)); });
    connected_ = true;
    refreshCompleteSignal_.connect([this] {
        if (siteFoldersGiven_) return;
        siteFoldersGiven_ = true;
        private_->patchelStore.LoadSiteWizards();
    });
}

WebReportsSession::~WebReportsSession() {
    // The worker may still post to the stores; it stops before they go.
    if (private_) private_->tasks.Stop();
}

DatabaseConnection& WebReportsSession::GetConnection() {
    if (!private_->connection) throw BadConnectionPointer();
    return *private_->connection;
}

std::string WebReportsSession::GetActionSiteEpoch() {
    try {
        // The cache writer asks on the background thread under a read hold,
        // while pages may read through the same connection.
        DatabaseConnection& connection = GetConnection();
        const auto use = connection.LockForUse();
        return FormatZonedTime(GetActionSiteCreationTime(connection.GetODBCHandle()));
    } catch (const NoActionSiteFound&) {
        return std::string();
    }
}

void WebReportsSession::RefreshStores(bool full) {
    LogStream("debug") << "Beginning WebReportsSession::RefreshStores" << (full ? " (full refresh)" : "") << "...";
    WebReportsSessionPrivate& data = *private_;
    DatabaseConnection& tasks = *data.taskConnection;
    ++data.refreshCounter;
    const std::int32_t cycles = WebReportsConfiguration::Instance().GetFullRefreshCycles();
    if (cycles > 0 && data.refreshCounter >= static_cast<std::uint32_t>(cycles)) full = true;
    if (full) data.refreshCounter = 0;

    if (!data.userStore.IsLoaded()) {
        // The first loads of what every page needs run at once.
        DatabaseConnection& main = GetConnection();
        RunTaskSynchronously(data.siteStore.CreateRefreshTask(main));
        RunTaskSynchronously(data.actionSiteStore.CreateRefreshTask(main));
        RunTaskSynchronously(data.userStore.CreateRefreshTask(main));
        RunTaskSynchronously(data.customSiteStore.CreateRefreshTask(main));
    } else {
        data.tasks.Queue(data.siteStore.CreateRefreshTask(tasks));
        data.tasks.Queue(data.actionSiteStore.CreateRefreshTask(tasks));
        data.tasks.Queue(data.customSiteStore.CreateRefreshTask(tasks));
    }
    // The Patchel store refreshes when the sites change; until it has
    // loaded once it is also queued here, so a database whose sites did not
    // change (none verified, say) still finishes its first load.
    if (!data.patchelStore.HasRefreshedOnce()) data.tasks.Queue(data.patchelStore.CreateRefreshTask(tasks));
    data.tasks.Queue(data.actionStore.CreateRefreshTask(tasks));
    data.tasks.Queue(data.patchelStore.CreateVisibilityRefreshTask(tasks, GetConnection().GetUserName()));
    if (full) {
        ReadPatchelVisibilityDefaults();
        data.tasks.Queue(data.userStore.CreateRefreshTask(tasks));
        data.tasks.Queue(data.unmanagedAssetStore.CreateRefreshTask(tasks));
        data.tasks.Queue(data.dashboardDataStore.CreateRefreshTask(tasks));
    }
    data.tasks.Queue(data.computerStore.CreateRefreshTask(tasks));
    data.tasks.Queue(data.resultTimeStore.CreateRefreshTask(tasks));
    data.tasks.Queue(data.propertyResultStore->CreateRefreshTask(tasks));
    data.tasks.Queue(data.actionResultStore.CreateRefreshTask(tasks));
    data.tasks.Queue(data.commentStore.CreateRefreshTask(tasks));
    data.tasks.Queue(data.historicalComputerStore.CreateRefreshTask(tasks));
    data.tasks.Queue(data.historicalPatchelStore.CreateRefreshTask(tasks));
    data.tasks.Queue(data.webReportStore.CreateRefreshTask(tasks, NullableID(data.databaseNumber)));
    data.tasks.Queue(std::make_unique<FireSignalTask>(refreshCompleteSignal_));
    LogStream("debug") << "Firing RefreshStoresSignal.";
    refreshSignal_();
    LogStream("debug") << "Exiting WebReportsSession::RefreshStores...";
}

std::size_t WebReportsSession::RefreshStoresIfIdle() {
    const std::size_t waiting = private_->tasks.ForegroundTaskCount();
    if (waiting != 0) return waiting;
    RefreshStores(false);
    return 0;
}

std::size_t WebReportsSession::ServiceForegroundTask() {
    const std::size_t waiting = private_->tasks.ForegroundTaskCount();
    if (waiting == 0 || servicingForegroundTask.exchange(true)) return waiting;
    struct Clear {
        ~Clear() { servicingForegroundTask = false; }
    } clear;
    LogStream("debug") << "servicing foreground task for: " + private_->databaseName;
    if (private_->tasks.RunOneForegroundTask()) NoteContentChange();
    return waiting;
}

std::size_t WebReportsSession::ServiceWholeRefreshes() {
    ThreadedTaskManager& tasks = private_->tasks;
    const std::size_t waiting = tasks.ForegroundTaskCount();
    if (waiting == 0 || servicingForegroundTask.exchange(true)) return waiting;
    struct Clear {
        ~Clear() { servicingForegroundTask = false; }
    } clear;
    // A refresh so large that holding its results would hold too much memory
    // is applied as it comes, as before.
    constexpr std::size_t kLargestHeldRefresh = 4096;
    std::size_t apply = tasks.CountForegroundTasksThrough(typeid(FireSignalTaskComplete));
    if (apply == 0) apply = tasks.HasBackgroundTask(typeid(FireSignalTask)) && waiting < kLargestHeldRefresh ? 0 : 1;
    for (std::size_t task = 0; task < apply; ++task)
        if (tasks.RunOneForegroundTask()) NoteContentChange();
    return waiting;
}

void WebReportsSession::RenewConnections() {
    DatabaseConnection& main = GetConnection();
    {
        // Queued tasks and the property-result store hold the task connection
        // by reference, and a task may be running on it: it is closed and
        // opened again in place, with the main connection's settings, between
        // two tasks.
        const auto between = private_->tasks.HoldBetweenTasks();
        DatabaseConnection& tasks = *private_->taskConnection;
        tasks.Reconnect();
        tasks.SetConnectionTimeout(main.GetConnectionTimeout());
    }
    main.Reconnect();
    connected_ = true;
}

void WebReportsSession::ReadPatchelVisibilityDefaults() {
    DatabaseConnection& connection = GetConnection();
    WebReportsSessionPrivate& data = *private_;
    const std::uint8_t visibleBefore = data.patchelsVisibleByDefault;
    const std::set<SiteID> hiddenBefore = data.hiddenByDefaultSites;
    try {
        data.patchelsVisibleByDefault =
            strcasecmp(GetAdminField(connection, "DefaultPatchelVisibility").c_str(), "Hidden") == 0 ? 0 : 1;
    } catch (const NoSuchAdminFieldException&) {
        data.patchelsVisibleByDefault = 1;
    }
    data.hiddenByDefaultSites.clear();
    try {
        std::string text = GetAdminField(connection, "Z:defaultHiddenPatchelSiteIDs");
        while (!text.empty()) {
            const std::uint32_t site = ParseLeadingNumeral(ConstData(text));
            if (site != 0) data.hiddenByDefaultSites.insert(static_cast<SiteID>(site));
            const std::size_t comma = text.find(',');
            if (comma == std::string::npos || comma == 0) break;
            text.erase(0, comma + 1);
        }
    } catch (const std::exception&) {
        data.hiddenByDefaultSites.clear();
    }
    if (data.patchelsVisibleByDefault != visibleBefore || data.hiddenByDefaultSites != hiddenBefore)
        NoteContentChange();
}

FileLocation WebReportsSession::GetSiteFolder(SiteID site) {
    return FileLocation::FileLocationJoin(FileLocation::FileLocationJoin(private_->dataFolder, "Sites"),
                                          private_->siteStore.GetSite(site).Name.c_str());
}

bool WebReportsSession::WriteCacheIfDue(const FileLocation& path, std::int32_t periodHours, bool readable,
                                        bool compress, const SessionCacheWriteStop& stop) {
    // Only between refreshes: a write of millions of results takes seconds
    // on the background thread, and a refresh whose work is queued or
    // running would wait for it before its results are published.
    if (private_->tasks.ForegroundTaskCount() != 0 || private_->tasks.BackgroundTaskCount() != 0) return false;
    const auto now = static_cast<std::int32_t>(GetCurrentInstant().GetMicroseconds() / 1000000);
    if (static_cast<std::int64_t>(now) - lastCacheWrite_ <= static_cast<std::int64_t>(periodHours) * 3600) return false;
    if (!IsSessionReadyToWriteToDisk(*this)) return false;
    const std::int32_t previous = lastCacheWrite_;
    lastCacheWrite_ = now;
    try {
        WriteWebReportsSessionToDisk(*this, path, readable, compress, stop);
    } catch (const WebReportsSessionNotReadyToWriteToDisk&) {
        return false;
    } catch (const SessionCacheWriteStopped&) {
        // A refresh was asked for: it goes first, the write comes after it.
        lastCacheWrite_ = previous;
        LogStream("debug") << "The cache file write of " << GetDatabaseName() << " gave way to a refresh asked for";
        return false;
    }
    return true;
}

std::string WebReportsSession::GetSiteURLPath(SiteID site) {
    const DatabaseConnection& connection = GetConnection();
    const std::string folder = !connection.GetDSN().empty() ? connection.GetDSN() : connection.GetSettings().Server;
    return folder + "/Sites/" + private_->siteStore.GetSite(site).Name;
}

bool WebReportsSession::IsWizardAvailable(const WizardID& wizard) {
    const WizardStore::WizardMap& wizards = private_->patchelStore.GetWizardStore().GetWizards();
    if (wizards.count(wizard) == 0) return false;
    return !wizard.site || private_->siteStore.HasSite(*wizard.site);
}
