/*
 * Builds the process-wide state once, on the first Instance call, and answers for a server without
 * sessions. InstallFactory and Instance share one mutex, and a factory counts only when it is
 * installed before that first call. Each request then gets a data context that refers back to the
 * state and asks it for database names and IDs. The no-session state guards its error text and
 * long-URL table with a mutex of its own.
 */
#include <mutex>

#include "Sharewell/Base/Exceptions.h"
#include "WebReports/Context/NoSessionsGlobalState.h"
#include "WebReports/Context/WebReportsDataContext.h"
#include "WebReports/Text/DateTimeTexts.h"

namespace {

// The long-URL table is bounded: the oldest texts give way (their numbers are
// never handed out again, so an old link fails with the "Re-create" error).
constexpr std::size_t kLongURLsKept = 2048;

std::mutex& FactoryLock() {
    static std::mutex lock;
    return lock;
}

WebReportsGlobalState::Factory& InstalledFactory() {
    static WebReportsGlobalState::Factory factory;
    return factory;
}

}  // namespace

WebReportsGlobalState::~WebReportsGlobalState() = default;

void WebReportsGlobalState::InstallFactory(Factory factory) {
    std::lock_guard lock(FactoryLock());
    InstalledFactory() = std::move(factory);
}

// Later calls return the same object and ignore their argument. The factory runs with the lock
// held, so it must not call Instance or InstallFactory itself.
WebReportsGlobalState& WebReportsGlobalState::Instance(WebReportsODBCDatabase& reportingDatabase) {
    static std::unique_ptr<WebReportsGlobalState> instance;
    std::lock_guard lock(FactoryLock());
    if (!instance) {
        instance =
            InstalledFactory() ? InstalledFactory()(reportingDatabase) : std::make_unique<NoSessionsGlobalState>();
    }
    return *instance;
}

std::unique_ptr<WebReportsDataContext> WebReportsGlobalState::CreateDataContext(
    WebReportsODBCDatabase& reportingDatabase) {
    return std::make_unique<WebReportsDataContext>(*this, &reportingDatabase);
}

WebReportsODBCDatabase& WebReportsDataContext::GetReportingDatabase() {
    if (reportingDatabase_ == nullptr) throw ExceptionPL("This page has no reporting database.");
    return *reportingDatabase_;
}

WebReportsDataContext::~WebReportsDataContext() = default;

std::set<std::int32_t> WebReportsDataContext::CollectVisibleDatabaseIDs() {
    std::set<std::int32_t> ids;
    for (const RemoteDatabaseEntry& entry : globalState_.EnumerateRemoteDatabases()) {
        const std::int32_t id = globalState_.GetDatabaseID(entry.name);
        // A negative ID means the name is not registered, so there is nothing to ask the filters
        // about.
        if (id < 0) continue;
        if (restrictionFilter_.GetDatabases().Accepts(id) && reportFilter_.GetDatabases().Accepts(id)) ids.insert(id);
    }
    return ids;
}

void NoSessionsGlobalState::SetBackgroundError(const std::string& text) {
    std::lock_guard lock(lock_);
    pendingErrors_ += text;
}

std::string NoSessionsGlobalState::GetErrorBanner() {
    std::lock_guard lock(lock_);
    // Texts set since the last call become one line at the front, stamped with the time of this
    // call: "a" then "b" gives the time followed by ": ab".
    if (!pendingErrors_.empty()) {
        errorLines_.insert(errorLines_.begin(),
                           FormatDateTimeSeconds(ZonedTimeFromSeconds(CurrentTimeInSeconds())) + ": " + pendingErrors_);
        pendingErrors_.clear();
    }
    if (errorLines_.empty()) return std::string();
    return "Errors have occurred.  The data might be unreliable or undefined.  View <a "
           "href=\"/webreports?page=ViewErrors\">Error</a> page for more information.";
}

std::int32_t NoSessionsGlobalState::StoreLongURL(const std::string& queryText, const std::string& userName) {
    std::lock_guard lock(lock_);
    const std::int32_t id = nextURLID_++;
    // Numbers only grow and the map is ordered by them, so its first entry is the oldest: storing
    // number 2048 drops number 0.
    longURLs_[id] = {userName, queryText};
    while (longURLs_.size() > kLongURLsKept) longURLs_.erase(longURLs_.begin());
    return id;
}

std::string NoSessionsGlobalState::GetLongURL(std::int32_t urlID, const std::string& userName) {
    std::lock_guard lock(lock_);
    const auto found = longURLs_.find(urlID);
    if (found == longURLs_.end() || found->second.first != userName)
        throw ExceptionPL("urlID not found.  Re-create the report.");
    return found->second.second;
}
