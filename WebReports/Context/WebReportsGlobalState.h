#pragma once
// The seam between the pages and the database sessions.
//
// WebReportsGlobalState is the process-wide state of the enterprise
// databases that the server keeps in memory; WebReportsDataContext (one per
// request) is how a page reaches it, with the request's user and filters. The
// request entry, the page router, the report base, the login gate and the
// reporting-database code call only the operations declared here.
//
// The session code installs its global state with
// WebReportsGlobalState::Install. Until it does, the server runs on
// NoSessionsGlobalState: no database is registered or loaded, lookups give
// their "not found" markers (database ID -1, empty names), and the pages
// answer as they do while no database has loaded yet.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class WebReportsDataContext;
class WebReportsODBCDatabase;

// One registered enterprise database as the remote-database list holds it.
struct RemoteDatabaseEntry {
    std::string name;
    bool disabled = false;
};

class WebReportsGlobalState {
public:
    virtual ~WebReportsGlobalState();

    // The installed global state (built on first use by the installed
    // factory, else a NoSessionsGlobalState over the reporting database).
    static WebReportsGlobalState& Instance(WebReportsODBCDatabase& reportingDatabase);
    // Installs the factory that Instance uses the first time it is called.
    using Factory = std::function<std::unique_ptr<WebReportsGlobalState>(WebReportsODBCDatabase&)>;
    static void InstallFactory(Factory factory);

    // A new data context for one request.
    virtual std::unique_ptr<WebReportsDataContext> CreateDataContext(WebReportsODBCDatabase& reportingDatabase);

    // Raises, once, a failure held by a background thread or a session's task worker.
    virtual void RethrowBackgroundFailures() = 0;
    // Adds a text to the pending error text that the page frame shows.
    virtual void SetBackgroundError(const std::string& text) = 0;
    // The banner the page frame shows while errors are listed ("" when none).
    virtual std::string GetErrorBanner() = 0;

    // The registered remote databases, in the registry's order.
    virtual std::vector<RemoteDatabaseEntry> EnumerateRemoteDatabases() = 0;
    virtual std::int32_t GetDatabaseID(std::string_view name) = 0;  // -1 when not registered
    virtual std::string GetDatabaseName(std::int32_t id) = 0;       // "" when not registered
    virtual bool AreAllDatabasesLoaded() = 0;

    // Drops the cached per-user stores of a login (its session key) in every
    // session, so the next page builds them afresh.
    virtual void ResetUserStores(const std::string& sessionKey) = 0;
    // The same for logins that ended (logout, expiry, password change).
    virtual void DropUserStores(const std::vector<std::string>& sessionKeys) = 0;

    // Long query texts behind "urlID=" numbers. A number is bound to the user
    // who stored it and is never handed out twice in a process.
    virtual std::int32_t StoreLongURL(const std::string& queryText, const std::string& userName) = 0;
    // ExceptionPL "urlID not found.  Re-create the report." when the number
    // is unknown or belongs to another user.
    virtual std::string GetLongURL(std::int32_t urlID, const std::string& userName) = 0;
};
