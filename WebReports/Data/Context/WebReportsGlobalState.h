#pragma once
// The seam between the pages and the database sessions.
//
// WebReportsGlobalState is the process-wide state of the enterprise
// databases that the server keeps in memory; WebReportsDataContext (one per
// request) is how a page reaches it, with the request's user and filters. The
// request entry, the page router, the report base, the login gate and the
// reporting-database code call only the operations declared here.
//
// This base keeps what needs no database session: the sessions lock, the
// error list with its banner, the recent-report history, the stored parameter
// sets and the long-URL table. Its session operations answer as a server
// whose databases have not loaded (no session, names "" and IDs -1). The
// session code (WebReports/Data/Sessions) derives the real global state and
// installs it with InstallFactory; until then the server runs on
// NoSessionsGlobalState.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "WebReports/Data/Context/DatabaseErrorList.h"
#include "WebReports/Data/Context/RecentReportHistory.h"
#include "WebReports/Data/Context/SessionsLock.h"
#include "WebReports/Data/Context/SessionsSnapshot.h"
#include "WebReports/Data/Context/StoredParameterSets.h"
#include "WebReports/Data/RemoteDatabaseEntry/RemoteDatabaseEntry.h"

class WebReportsDataContext;
class WebReportsODBCDatabase;
class WebReportsFilter;

// A failure of one database's background work (its session's task worker),
// as RethrowBackgroundFailures raises it: the failure itself and the name of
// the database, so that the error list names the database and the line goes
// with the database. Its message is the name, " - " and the failure's text.
class DatabaseBackgroundFailure : public ExceptionPL {
public:
    DatabaseBackgroundFailure(const std::string& databaseName, std::exception_ptr failure);
    const std::string& GetDatabaseName() const { return databaseName_; }
    std::exception_ptr GetFailure() const { return failure_; }

private:
    std::string databaseName_;
    std::exception_ptr failure_;
};

class WebReportsGlobalState {
public:
    WebReportsGlobalState() = default;
    WebReportsGlobalState(const WebReportsGlobalState&) = delete;
    WebReportsGlobalState& operator=(const WebReportsGlobalState&) = delete;
    virtual ~WebReportsGlobalState();

    // The installed global state (built on first use by the installed
    // factory, else a NoSessionsGlobalState over the reporting database).
    static WebReportsGlobalState& Instance(WebReportsODBCDatabase& reportingDatabase);
    // Installs the factory that Instance uses the first time it is called.
    using Factory = std::function<std::unique_ptr<WebReportsGlobalState>(WebReportsODBCDatabase&)>;
    static void InstallFactory(Factory factory);

    // A new data context for one request.
    virtual std::unique_ptr<WebReportsDataContext> CreateDataContext(WebReportsODBCDatabase& reportingDatabase);

    // ---- Sessions ----
    SessionsLock& GetSessionsLock() { return sessionsLock_; }
    // Takes a new read hold into the snapshot (replacing what it held), then
    // points it at the sessions; false when there is none. The hold stays in
    // the snapshot in both cases.
    virtual bool GetSessions(SessionsSnapshot& snapshot);
    bool HasNoSessions();
    virtual std::int32_t GetDatabaseID(std::string_view name);  // -1 when not registered
    virtual std::string GetDatabaseName(std::int32_t id);       // "" when not registered
    // The registered remote databases, in the registry's order.
    virtual std::vector<RemoteDatabaseEntry> EnumerateRemoteDatabases();
    // The store-loaded flags of a database (all set when fully loaded); true
    // for a database without a session or load state, and when every store is
    // loaded.
    virtual bool GetLoadingStatus(std::int32_t databaseID, StoreLoadFlags& flags);
    virtual bool AreAllDatabasesLoaded();
    // False without a session; false (recording "... has not been
    // initialized ...") for a database without an action site; else true when
    // fully loaded or every required store is loaded.
    virtual bool AreStoresLoaded(std::int32_t databaseID, const StoreLoadFlags& required);
    // Raises, once, a failure held by a background thread or a session's task
    // worker (a session's as DatabaseBackgroundFailure, but for a lost
    // connection).
    virtual void RethrowBackgroundFailures();
    // ---- What the settings pages do to a database ----
    // Opens a connection of the entry's own and closes it, then connects the
    // database (ConnectRemoteDatabase, forced); false with the reason in the
    // message (the driver's text, the error the attempt recorded, "Unknown
    // Error: Could not connect. " or "Invalid session connection."). A
    // server without sessions connects nothing: false.
    virtual bool TestConnection(const RemoteDatabaseEntry& entry, std::string& message);
    // True at once for a disabled entry (unless forced) or a database whose
    // session is usable; otherwise connects it and builds its session.
    // WebReportsInvalidSessionConnection for a session whose connection was
    // lost. This base: false.
    virtual bool ConnectRemoteDatabase(const RemoteDatabaseEntry& entry, bool force);
    // The database's session goes at the next background pass (nothing when
    // it has none); it stays usable until then.
    virtual void MarkSessionForRemoval(std::int32_t databaseID);
    // Through the database's session: the URL inserted into its AGGREGATEDBY
    // table unless it is empty or a row holds it already (ASCII case
    // ignored); and the rows deleted whose URL holds the URL's host between
    // "/" and "/". Nothing for a database without a session; the database's
    // errors pass on.
    virtual void RegisterAggregatedBy(std::int32_t databaseID, const std::string& url);
    virtual void UnregisterAggregatedBy(std::int32_t databaseID, const std::string& url);

    // Why the scheduled activities do not run now, as the activity pages and
    // View Errors say it ("Scheduled activities are held: ..."); "" when
    // nothing holds them. This base has no scheduling thread: "".
    virtual std::string DescribeActivityHold() { return std::string(); }

    // The administrator asked for a full refresh on the next background pass.
    void RequestRefresh() { refreshRequested_ = true; }
    bool TakeRefreshRequest() { return refreshRequested_.exchange(false); }
    // Whether a refresh was asked for and not taken yet (the request stays).
    bool IsRefreshRequested() const { return refreshRequested_; }
    // The computers and Patchels the context's user may see, per database.
    virtual void PrepareVisibleSets(WebReportsDataContext& context);
    // A value that changes whenever anything a page reads from the sessions
    // may have changed (a store's content or load state, a session added or
    // dropped) and never comes back: equal values read under one read hold
    // of the sessions lock, before and after a page's look-ups, mean that
    // the page read one state, and a later equal value the same state.
    // Nothing where the sessions give no such value: pages then keep
    // nothing between requests.
    virtual std::optional<std::vector<std::uint64_t>> GetDataVersion() { return std::nullopt; }
    // Ends the threads that work on the sessions, each after its current
    // pass. The server calls it before it returns, so that no pass still
    // runs while the process's other objects (the trust anchors, OpenSSL's
    // tables) are destroyed at exit; nothing where there are no such threads.
    virtual void StopBackgroundWork() {}
    // Drops the cached per-user stores of a login (its session key) in every
    // session, so the next page builds them afresh.
    virtual void ResetUserStores(const std::string& sessionKey);
    // The same for logins that ended (logout, expiry, password change).
    virtual void DropUserStores(const std::vector<std::string>& sessionKeys);
    // What the login code calls when logins end: their cached filter
    // parameters and per-user stores go.
    void EndLogins(const std::vector<std::string>& sessionKeys) {
        filterParameters_.Forget(sessionKeys);
        DropUserStores(sessionKeys);
    }
    // The databases both filters accept, by ID and by name.
    void CollectAcceptedDatabaseIDs(const WebReportsFilter& first, const WebReportsFilter& second,
                                    std::set<std::int32_t>& ids);
    void CollectAcceptedDatabaseNames(const WebReportsFilter& first, const WebReportsFilter& second,
                                      std::set<std::string>& names);
    int CountAcceptedDatabases(const WebReportsFilter& first, const WebReportsFilter& second);

    // ---- Errors ----
    // Adds a text to the pending error text that the page frame shows.
    void SetBackgroundError(const std::string& text) { errors_.SetBackgroundError(text); }
    // Moves a pending text into the list; whether errors are listed (the
    // page frame shows its banner then).
    bool CollectErrors() { return errors_.CollectErrors(); }
    void AddDatabaseError(std::int32_t databaseID, const std::string& text);
    void ClearErrors() { errors_.Clear(); }
    bool HasNoErrors() const { return errors_.IsEmpty(); }
    std::vector<std::string> GetDatabaseErrors() { return errors_.GetErrors(); }
    DatabaseErrorList& GetErrorList() { return errors_; }

    // ---- Recent reports of each user ----
    void AddHistoryEntry(const std::string& user, const std::string& title, const std::string& query) {
        history_.Add(user, title, query);
    }
    int GetHistoryCount(const std::string& user) const { return history_.Count(user); }
    RecentReportEntry GetHistoryEntry(const std::string& user, int index) const {
        return history_.GetEntry(user, index);
    }
    void ClearHistory(const std::string& user) { history_.Clear(user); }

    // ---- Parameters kept on the server ----
    // The report filter's parameters behind "CompressedFilter" keys, per
    // owner (a login's session token): "" when the set is too large to keep.
    std::string StoreFilterParameters(const std::string& owner, const URLParameters& parameters) {
        return filterParameters_.Store(owner, parameters);
    }
    void RestoreFilterParameters(const std::string& owner, const std::string& key, URLParameters& target) {
        filterParameters_.Restore(owner, key, target);
    }
    FilterParameterCache& GetFilterParameterCache() { return filterParameters_; }
    // Long query texts behind "urlID=" numbers, bound to the user who stored
    // them and never handed out twice in a process.
    std::int32_t StoreLongURL(const std::string& queryText, const std::string& userName) {
        return longURLs_.Store(queryText, userName);
    }
    // ExceptionPL "urlID not found.  Re-create the report." when the number
    // is unknown or belongs to another user.
    std::string GetLongURL(std::int32_t urlID, const std::string& userName) const {
        return longURLs_.Get(urlID, userName);
    }

private:
    SessionsLock sessionsLock_;
    DatabaseErrorList errors_;
    RecentReportHistory history_;
    FilterParameterCache filterParameters_;
    LongURLTable longURLs_;
    std::atomic<bool> refreshRequested_{false};
};
