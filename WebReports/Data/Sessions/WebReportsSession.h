#pragma once
// One enterprise database kept in memory: its stores, refreshed in the
// background by the session's task worker. The global state's background
// thread starts the refreshes (RefreshStores) and applies their results one
// foreground task at a time (ServiceForegroundTask) while it holds the
// sessions lock for writing; pages read the stores under a read hold.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/Files/FileLocation.h"
#include "WebReports/Data/Sessions/WebReportsSessionPrivate.h"

// Asked while the session cache file is written, as its text goes out: true
// stops the write (a refresh was asked for). Asked often, so cheap.
using SessionCacheWriteStop = std::function<bool()>;

// The session's connection entry was emptied.
class BadConnectionPointer : public ExceptionPL {
public:
    BadConnectionPointer() : ExceptionPL("BadConnectionPointer") {}
};

class WebReportsSession {
public:
    // Reads the database's "Z:" admin fields and its Patchel visibility
    // defaults over the main connection, and wires a Patchel refresh to
    // every change of the sites. The task worker is not started.
    WebReportsSession(std::shared_ptr<DatabaseConnection> connection, std::string databaseName,
                      std::int32_t databaseNumber, const FileLocation& referenceFolder, const FileLocation& dataFolder,
                      const FileLocation& privateDataFolder);
    ~WebReportsSession();
    WebReportsSession(const WebReportsSession&) = delete;
    WebReportsSession& operator=(const WebReportsSession&) = delete;

    DatabaseConnection& GetConnection();
    // The creation time of the database's master action site as text; ""
    // when there is none.
    std::string GetActionSiteEpoch();
    std::string GetDatabaseName() const { return private_->databaseName; }
    std::int32_t GetDatabaseNumber() const { return private_->databaseNumber; }

    VNTSiteStore& GetSiteStore() { return private_->siteStore; }
    const SiteIndex& GetSiteIndex() const { return private_->siteIndex; }
    ActionSiteStore& GetActionSiteStore() { return private_->actionSiteStore; }
    CommentStore& GetCommentStore() { return private_->commentStore; }
    RetrievedPropertyStore& GetRetrievedPropertyStore() { return private_->propertyStore; }
    RetrievedPropertyResultStore& GetRetrievedPropertyResultStore() { return *private_->propertyResultStore; }
    ComputerStore& GetComputerStore() { return private_->computerStore; }
    ActionStore& GetActionStore() { return private_->actionStore; }
    ActionResultStore& GetActionResultStore() { return private_->actionResultStore; }
    AnalysisStore& GetAnalysisStore() { return private_->analysisStore; }
    UserStore& GetUserStore() { return private_->userStore; }
    HistoricalComputerStore& GetHistoricalComputerStore() { return private_->historicalComputerStore; }
    HistoricalPatchelStore& GetHistoricalPatchelStore() { return private_->historicalPatchelStore; }
    UserStoreCache& GetUserSpecificStores() { return private_->userSpecificStores; }
    PatchelStore& GetPatchelStore() { return private_->patchelStore; }
    PatchelResultTimeStore& GetPatchelResultTimeStore() { return private_->resultTimeStore; }
    UnmanagedAssetStore& GetUnmanagedAssetStore() { return private_->unmanagedAssetStore; }
    ComputerGroupStore& GetComputerGroupStore() { return private_->computerGroupStore; }
    StatisticalBinStore& GetStatisticalBinStore() { return private_->statisticalBinStore; }
    CustomSiteStore& GetCustomSiteStore() { return private_->customSiteStore; }
    WebReportStore& GetWebReportStore() { return private_->webReportStore; }
    DashboardDataStore& GetDashboardDataStore() { return private_->dashboardDataStore; }
    ActionSiteMastheadItem& GetActionSiteMasthead() { return private_->masthead; }
    const std::map<std::string, std::string>& GetAdminFieldMap() const { return private_->adminFields; }
    bool ArePatchelsVisibleByDefault() const { return private_->patchelsVisibleByDefault != 0; }
    const std::set<SiteID>& GetHiddenByDefaultSites() const { return private_->hiddenByDefaultSites; }

    // Queues one refresh of every store (the first loads of the site,
    // action-site, user and custom-site stores run at once on this thread).
    // Every FullRefreshCycles-th refresh is full.
    void RefreshStores(bool full);
    // Refreshes only when no foreground task waits; returns their count.
    std::size_t RefreshStoresIfIdle();
    // Applies at most one waiting foreground task; returns the count that
    // waited. Does nothing when called from inside a foreground task.
    std::size_t ServiceForegroundTask();
    // For a loaded database: applies a refresh whole, so that pages read the
    // stores as one refresh left them or as the next one does, never half of
    // one. While a refresh's work is still running its results wait; once
    // its last step has posted, everything through it is applied at once.
    // Results that no refresh waits for (a page's property load) are applied
    // one at a time, as ServiceForegroundTask does. Returns how many tasks
    // waited.
    std::size_t ServiceWholeRefreshes();
    // Moves whenever a step changed what the stores hold (an applied task
    // that changed them, new visibility defaults), and only then: a refresh
    // that finds nothing new leaves it alone.
    std::uint64_t GetContentChangeCount() const { return contentChanges_.load(std::memory_order_acquire); }
    void StartTaskWorker() { private_->tasks.Start(); }
    void StopTaskWorker() { private_->tasks.Stop(); }
    // Raises the failure the task worker last kept, once.
    void RaiseTaskException() { private_->tasks.RethrowBackgroundException(); }
    std::size_t GetForegroundTaskCount() const { return private_->tasks.ForegroundTaskCount(); }
    std::size_t GetBackgroundTaskCount() const { return private_->tasks.BackgroundTaskCount(); }

    bool IsConnected() const { return connected_; }
    bool IsConnectionInvalid() const { return connectionInvalid_; }
    void MarkConnectionInvalid() {
        connected_ = false;
        connectionInvalid_ = true;
    }

    // The task connection closed and opened again in place (between two
    // background tasks: they and the stores hold it by reference), the main
    // one reconnected; connected again.
    void RenewConnections();

    // "DefaultPatchelVisibility" ("Hidden" in any case hides by default) and
    // the sites listed in "Z:defaultHiddenPatchelSiteIDs".
    void ReadPatchelVisibilityDefaults();
    // <data folder>/Sites/<site name>; NoSuchSite for an unknown site.
    FileLocation GetSiteFolder(SiteID site);
    // "<folder name>/Sites/<site name>", the folder name being the main
    // connection's data source name, else its server; NoSuchSite for an
    // unknown site.
    std::string GetSiteURLPath(SiteID site);
    // The wizard store holds the ID, and the ID names no site or one the
    // site store holds.
    bool IsWizardAvailable(const WizardID& wizard);
    RetrievedPropertyID FindRetrievedPropertyID(const std::string& name) const {
        return private_->FindRetrievedPropertyID(name);
    }
    bool GetStoreReadiness(StoreLoadFlags& flags) const { return private_->GetStoreReadiness(flags); }
    std::uint32_t EstimateMemoryUsage() const { return private_->EstimateMemoryUsage(); }

    // Writes the session cache file at `path` when no refresh is under way
    // (no task queued or running, no result waiting to be applied), the last
    // write is more than `periodHours` old and the session is ready to be
    // written; true when written (the last write is then now). A write that
    // `stop` ends (a refresh was asked for meanwhile) leaves the previous
    // file and the time of the last write as they were, so the next pass
    // between refreshes writes it.
    bool WriteCacheIfDue(const FileLocation& path, std::int32_t periodHours, bool readable, bool compress,
                         const SessionCacheWriteStop& stop = {});
    std::int32_t GetLastCacheWrite() const { return lastCacheWrite_; }
    void SetLastCacheWrite(std::int32_t seconds) { lastCacheWrite_ = seconds; }
    StoreSignal& GetRefreshSignal() { return refreshSignal_; }
    StoreSignal& GetRefreshCompleteSignal() { return refreshCompleteSignal_; }
    std::uint32_t GetRefreshCounter() const { return private_->refreshCounter; }

private:
    std::unique_ptr<WebReportsSessionPrivate> private_;
    StoreSignal refreshSignal_;
    std::atomic<bool> connected_{false};
    std::atomic<bool> connectionInvalid_{false};
    std::atomic<std::uint64_t> contentChanges_{0};
    void NoteContentChange() { contentChanges_.fetch_add(1, std::memory_order_acq_rel); }
    std::atomic<std::int32_t> lastCacheWrite_{0};
    StoreSignal refreshCompleteSignal_;
    bool siteFoldersGiven_ = false;
};
