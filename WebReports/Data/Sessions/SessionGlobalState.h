#pragma once
// The global state of a server that keeps its enterprise databases in
// memory: one WebReportsSession per database of the remote-database list,
// connected, loaded and refreshed by a background thread; a scheduling
// thread runs the scheduled activities that are due.
//
// A database moves from NotInitialized (no master action site yet) through
// AwaitingLoad (the session exists) and Loading (its first full refresh has
// started) to Loaded (every store has loaded once). Connecting a database
// opens its connection, checks its version and builds its session without
// any hold on the sessions lock; only the insertion takes the lock for
// writing, so pages never wait behind a slow or unreachable database.
// Failed attempts count down from ConnectionRetries; at 0 the database is
// switched off in the registry list.
//
// A database that connects but cannot be loaded (its action-site masthead
// missing or not verifying, say), or that is refused for its version, is
// tried again after a delay that doubles up to a limit, while the other
// databases go on being served; each distinct error is logged once and put
// in the error list, and the database's eventual load is logged.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/Time/Instant.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Data/Context/WebReportsGlobalState.h"
#include "WebReports/Data/Sessions/DatabaseRetrySchedule.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Data/Sessions/WebReportsThread.h"

// A database's session exists but its connection was marked invalid; the
// next background pass drops it and a later one connects it again.
class WebReportsODBCDatabase;

class WebReportsInvalidSessionConnection : public ExceptionPL {
public:
    WebReportsInvalidSessionConnection() : ExceptionPL("WebReportsInvalidSessionConnection") {}
};

enum class DatabaseLoadState { NotInitialized = 0, AwaitingLoad = 1, Loading = 2, Loaded = 3 };

// Runs the scheduled activities that are due; `refreshHappened` says that a
// refresh of the sessions completed since the last run. The activities code
// installs it (InstallScheduledActivityRunner); until then nothing runs.
using ScheduledActivityRunner =
    std::function<void(WebReportsGlobalState& state, WebReportsODBCDatabase& reportingDatabase, bool refreshHappened)>;

class SessionGlobalState : public WebReportsGlobalState {
public:
    // Starts no thread (Start does). `retryDelays`: the wait before a
    // failed database is tried again, and its limit.
    explicit SessionGlobalState(WebReportsConfiguration& configuration, RetryDelays retryDelays = {});
    ~SessionGlobalState() override;

    // Connects the registry list once (failures are swallowed), then starts
    // the background thread and, with a reporting database, the scheduling
    // thread.
    void Start(WebReportsODBCDatabase* reportingDatabase = nullptr);
    // Ends the scheduling thread, then the background thread, each after its
    // current pass, and stops the sessions' task workers.
    void Stop();
    void StopBackgroundWork() override { Stop(); }

    static void InstallScheduledActivityRunner(ScheduledActivityRunner runner);
    // One pass of the scheduling thread (without its pause): nothing while
    // there is no session or some database is still loading; otherwise the
    // runner runs when a refresh completed since the last pass (it is told
    // so) or when the earliest timed attempt of an activity has passed. True
    // when the runner ran.
    bool RunSchedulingPass(WebReportsODBCDatabase& reportingDatabase);

    // True when the database is connected, skipped (disabled, without force)
    // or was connected already; false when the attempt failed (the reason is
    // in the error list) or, without force, when the database still waits
    // for its next attempt after a failure. WebReportsInvalidSessionConnection
    // when the database's session has an invalid connection.
    bool ConnectDatabase(const RemoteDatabaseEntry& settings, bool force);
    // ConnectDatabase without force for each entry; the last one's result.
    bool ConnectRemote(const std::vector<RemoteDatabaseEntry>& list);
    // The settings pages' check: a test connection, then ConnectDatabase
    // with force. On false, `errorText` says why.
    bool TestAndConnectDatabase(const RemoteDatabaseEntry& settings, std::string& errorText);
    // Under the write hold: probes databases without an action site, and
    // refreshes every loading or loaded session (only an idle one unless
    // full). Sets the refresh-completed flag.
    void RefreshSessions(bool full);
    // Under the write hold: starts the sessions awaiting their load (task
    // worker, cache file, first full refresh) and applies one foreground task
    // of every loading or loaded session. A database whose load fails waits
    // for its next attempt; the others are served all the same.
    void ServiceForegroundTasks();
    // Writes the cache file of every loading or loaded session whose
    // connection is valid, when its write is due (CacheWritePeriod), and
    // records the time in the registry list.
    void WriteSessionCaches();
    // The cache file of a database: "WebReportsSessionCache_<name>.dat" in
    // the private data folder.
    FileLocation GetCacheFilePath(const std::string& databaseName) const;
    // Drops every session whose connection was marked invalid or that was
    // marked for removal, with its load state, connection and number.
    void DropInvalidSessions();
    // A database that left the registry list since the last pass (its key
    // deleted) leaves nothing behind: its session is marked for removal, and
    // once it is dropped (ForgetRemovedDatabases) its failed attempts, retry
    // schedule and error-list lines go too. A session of a name never listed
    // (the settings pages connect before they save) is left alone. Called by
    // the background pass.
    void ForgetUnlistedDatabases(const std::vector<RemoteDatabaseEntry>& listed);
    void ForgetRemovedDatabases();
    // One pass of the background thread (without its sleep).
    void RunBackgroundPass();

    std::optional<DatabaseLoadState> GetLoadState(std::int32_t databaseID);
    // A copy of a retrieved property of a database's session; false when
    // the database or the property is unknown.
    bool CopyRetrievedProperty(std::int32_t databaseID, const RetrievedPropertyID& property, RetrievedProperty& out);
    bool TakeRefreshCompleted() { return refreshCompleted_.exchange(false); }
    std::shared_ptr<WebReportsSession> FindSession(std::int32_t databaseID);

    // WebReportsGlobalState
    // A SessionDataContext, whose site look-ups read the sessions.
    std::unique_ptr<WebReportsDataContext> CreateDataContext(WebReportsODBCDatabase& reportingDatabase) override;
    bool GetSessions(SessionsSnapshot& snapshot) override;
    std::int32_t GetDatabaseID(std::string_view name) override;
    std::string GetDatabaseName(std::int32_t id) override;
    std::vector<RemoteDatabaseEntry> EnumerateRemoteDatabases() override;
    bool GetLoadingStatus(std::int32_t databaseID, StoreLoadFlags& flags) override;
    bool AreAllDatabasesLoaded() override;
    bool AreStoresLoaded(std::int32_t databaseID, const StoreLoadFlags& required) override;
    void RethrowBackgroundFailures() override;
    // The computers and Patchels of every ready database that pass both of
    // the context's filters, from the login's cached sets when the report
    // filter's parts are unchanged.
    void PrepareVisibleSets(WebReportsDataContext& context) override;
    // The sessions' own count of changes (sessions connected, dropped or
    // changing load state, bumped under the write hold), then per session its
    // content change count (applied tasks that changed a store) and its
    // property-result change count (those results also load on page
    // threads, under a read hold). A refresh that finds nothing new leaves
    // every part alone.
    std::optional<std::vector<std::uint64_t>> GetDataVersion() override;
    // What RunSchedulingPass and the activity runner wait for: a database
    // connected, every database loaded (one not initialized is named with
    // the command that sets it up here), an empty error list.
    std::string DescribeActivityHold() override;
    bool TestConnection(const RemoteDatabaseEntry& entry, std::string& message) override {
        return TestAndConnectDatabase(entry, message);
    }
    bool ConnectRemoteDatabase(const RemoteDatabaseEntry& entry, bool force) override {
        return ConnectDatabase(entry, force);
    }
    void MarkSessionForRemoval(std::int32_t databaseID) override;
    void RegisterAggregatedBy(std::int32_t databaseID, const std::string& url) override;
    void UnregisterAggregatedBy(std::int32_t databaseID, const std::string& url) override;
    void ResetUserStores(const std::string& sessionKey) override;
    void DropUserStores(const std::vector<std::string>& sessionKeys) override;

private:
    // What an attempt to connect built before it takes the write hold.
    struct Prepared {
        std::shared_ptr<DatabaseConnection> connection;
        std::shared_ptr<WebReportsSession> session;
        std::int32_t number = -1;
        bool hasActionSite = false;
    };
    Prepared Prepare(const RemoteDatabaseEntry& settings);
    void CountFailedAttempt(const RemoteDatabaseEntry& settings, const std::string& error);
    // A failed attempt that waits a growing delay before the next; logged
    // when its error is new for the database ("Connecting" or "Loading").
    void ScheduleRetry(const std::string& name, const std::string& what, const std::string& error);
    // A connection refused: the error listed for the pages, the retry
    // scheduled with the logged error; false.
    bool RefuseConnection(const std::string& name, const std::string& listedError, const std::string& loggedError);
    // The action-site probe of a database without one: AwaitingLoad once it
    // is there.
    void ProbeActionSite(std::int32_t databaseID, WebReportsSession& session);
    // One step that brings a database towards Loading (the action-site
    // probe, the first load), skipped while the database waits for its next
    // attempt; a failure goes into the error list and is retried later, a
    // lost connection also marks the session invalid. True when the step ran
    // and succeeded. Under the write hold.
    bool TryLoadStep(WebReportsSession& session, const std::function<void()>& step);
    // The task worker, the cache file (once per session) and the first full
    // refresh of a database awaiting its load. Under the write hold.
    void StartLoading(std::int32_t databaseID, WebReportsSession& session);
    // The readiness flags of a session, marking the database Loaded when
    // every store has loaded; true when all are set. Under a hold.
    bool ReadReadiness(std::int32_t databaseID, WebReportsSession& session, StoreLoadFlags& flags);
    void SetLoadState(std::int32_t databaseID, DatabaseLoadState state);
    // After the background thread's last pass.
    void StopSessionTaskWorkers();
    // The error line of a listed database that holds no deployment yet,
    // with what it holds back and the command that sets it up here.
    static std::string NotInitializedText(const std::string& name);
    // Inside a catch handler: the failure of a step of one database (`what`
    // says which, the failure's sentence follows) listed as that database's
    // error and logged.
    void RecordSessionFailure(WebReportsSession& session, const std::string& what);

    WebReportsConfiguration& configuration_;
    std::map<std::int32_t, std::shared_ptr<DatabaseConnection>> connections_;
    SessionMap sessions_;
    std::map<std::string, std::int32_t> numbers_;
    std::map<std::int32_t, std::string> names_;
    std::atomic<std::int32_t> nextNumber_{0};
    std::map<std::string, std::int32_t> attemptsLeft_;  // by database name: a number is given only on success
    std::mutex stateLock_;                              // the load states change under a read hold too
    std::map<std::int32_t, DatabaseLoadState> loadStates_;
    DatabaseRetrySchedule retries_;
    std::set<std::int32_t> cacheRead_;  // sessions whose cache file was read; under the write hold
    std::set<std::int32_t> removals_;   // sessions the next pass drops; under the write hold
    // The names of the registry list at the last background pass, and those
    // that left it since (the background thread's own).
    std::set<std::string> listedNames_;
    std::vector<std::string> removedNames_;
    std::atomic<bool> refreshCompleted_{false};
    // Bumped, under the write hold, by every step that may change what the
    // sessions hold: sessions connected or dropped, load states, refreshes,
    // foreground tasks applied.
    std::atomic<std::uint64_t> dataVersion_{1};
    void DataMayHaveChanged() { dataVersion_.fetch_add(1, std::memory_order_acq_rel); }
    Instant lastRefresh_;
    std::atomic<WebReportsODBCDatabase*> schedulingDatabase_{nullptr};
    WebReportsThread background_;
    WebReportsThread scheduling_;
};
