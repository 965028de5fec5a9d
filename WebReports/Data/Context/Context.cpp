/*
 * Gives the base answers of the global state, those of a server without sessions, and the data
 * context's view of them through two filters. The first Instance call fixes the one global state.
 * GetSessions fills a snapshot whose read hold covers the session map while a caller walks it.
 * CollectAcceptedDatabaseIDs does that walk, and the counting, naming and visible-database methods
 * build on it. The sets of visible computers and Patchels are only read here, from maps kept per
 * database.
 */
#include <mutex>

#include "Sharewell/Base/Exceptions.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"

namespace {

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

// The factory runs once, with the lock held, so it must not call Instance or InstallFactory; one
// installed after the first call changes nothing.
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

bool WebReportsGlobalState::GetSessions(SessionsSnapshot& snapshot) {
    // The hold is taken even though the answer is false, so the sessions stay locked for reading
    // until the snapshot lets go.
    snapshot.hold = MakeSharedReadHold(sessionsLock_);
    return false;
}

bool WebReportsGlobalState::HasNoSessions() {
    SessionsSnapshot snapshot;
    // The order matters: the map pointer is looked at only after GetSessions said true, and tested
    // for null before use. The snapshot drops its hold on return.
    return !GetSessions(snapshot) || snapshot.sessions == nullptr || snapshot.sessions->empty();
}

std::int32_t WebReportsGlobalState::GetDatabaseID(std::string_view) { return -1; }

std::string WebReportsGlobalState::GetDatabaseName(std::int32_t) { return std::string(); }

std::vector<RemoteDatabaseEntry> WebReportsGlobalState::EnumerateRemoteDatabases() { return {}; }

bool WebReportsGlobalState::TestConnection(const RemoteDatabaseEntry&, std::string& message) {
    message = "This server keeps no database sessions.";
    return false;
}

bool WebReportsGlobalState::ConnectRemoteDatabase(const RemoteDatabaseEntry&, bool) { return false; }

void WebReportsGlobalState::MarkSessionForRemoval(std::int32_t) {}

void WebReportsGlobalState::RegisterAggregatedBy(std::int32_t, const std::string&) {}

void WebReportsGlobalState::UnregisterAggregatedBy(std::int32_t, const std::string&) {}

bool WebReportsGlobalState::GetLoadingStatus(std::int32_t, StoreLoadFlags&) { return true; }

bool WebReportsGlobalState::AreAllDatabasesLoaded() { return true; }

// False for every database, though AreAllDatabasesLoaded says true: nothing is left to load, yet
// no store can be read.
bool WebReportsGlobalState::AreStoresLoaded(std::int32_t, const StoreLoadFlags&) { return false; }

namespace {

// Rethrowing is the way to reach the exception inside the pointer, which must not be null.
// Something thrown that is no std::exception gets a fixed text.
std::string FailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "an unknown failure";
    }
}

}  // namespace

// A failure "timeout" in database "Main" reads "Main - timeout". The exception itself is kept
// beside the text, so its type is not lost.
DatabaseBackgroundFailure::DatabaseBackgroundFailure(const std::string& databaseName, std::exception_ptr failure)
    : ExceptionPL(databaseName + " - " + FailureText(failure)), databaseName_(databaseName), failure_(failure) {}

void WebReportsGlobalState::RethrowBackgroundFailures() {}

void WebReportsGlobalState::PrepareVisibleSets(WebReportsDataContext&) {}

void WebReportsGlobalState::ResetUserStores(const std::string&) {}

void WebReportsGlobalState::DropUserStores(const std::vector<std::string>&) {}

void WebReportsGlobalState::AddDatabaseError(std::int32_t databaseID, const std::string& text) {
    errors_.AddDatabaseError(GetDatabaseName(databaseID), text);
}

// Adds to the set without clearing it first. The snapshot is local, so its read hold lasts for the
// whole walk and ends on return.
void WebReportsGlobalState::CollectAcceptedDatabaseIDs(const WebReportsFilter& first, const WebReportsFilter& second,
                                                       std::set<std::int32_t>& ids) {
    SessionsSnapshot snapshot;
    if (!GetSessions(snapshot)) return;
    for (const auto& [id, session] : *snapshot.sessions)
        if (first.GetDatabases().Accepts(id) && second.GetDatabases().Accepts(id)) ids.insert(id);
}

void WebReportsGlobalState::CollectAcceptedDatabaseNames(const WebReportsFilter& first, const WebReportsFilter& second,
                                                         std::set<std::string>& names) {
    std::set<std::int32_t> ids;
    CollectAcceptedDatabaseIDs(first, second, ids);
    // The walk is over and its own read hold released before the names are looked up.
    for (const std::int32_t id : ids) names.insert(GetDatabaseName(id));
}

int WebReportsGlobalState::CountAcceptedDatabases(const WebReportsFilter& first, const WebReportsFilter& second) {
    std::set<std::int32_t> ids;
    CollectAcceptedDatabaseIDs(first, second, ids);
    return static_cast<int>(ids.size());
}

WebReportsODBCDatabase& WebReportsDataContext::GetReportingDatabase() {
    if (reportingDatabase_ == nullptr) throw ExceptionPL("This page has no reporting database.");
    return *reportingDatabase_;
}

WebReportsDataContext::~WebReportsDataContext() = default;

bool WebReportsDataContext::AcceptsDatabase(std::int32_t databaseID) const {
    return restrictionFilter_.GetDatabases().Accepts(databaseID) && reportFilter_.GetDatabases().Accepts(databaseID);
}

bool WebReportsDataContext::AcceptsComputerGroup(std::int32_t databaseID, std::int32_t siteID, std::int32_t groupID) {
    // Group 12 of site "North" in "Main" is tested as "Main/North/12"; both filters must accept
    // it.
    const std::string value =
        GetDatabaseName(databaseID) + "/" + GetSiteDisplayName(siteID) + "/" + std::to_string(groupID);
    return restrictionFilter_.GetComputers().groups.AcceptsGroupValue(value) &&
           reportFilter_.GetComputers().groups.AcceptsGroupValue(value);
}

std::set<std::int32_t> WebReportsDataContext::CollectVisibleDatabaseIDs() {
    std::set<std::int32_t> ids;
    globalState_.CollectAcceptedDatabaseIDs(restrictionFilter_, reportFilter_, ids);
    return ids;
}

std::set<std::string> WebReportsDataContext::CollectVisibleDatabaseNames() {
    std::set<std::string> names;
    for (const std::int32_t id : CollectVisibleDatabaseIDs()) names.insert(GetDatabaseName(id));
    return names;
}

// Null means that no set is held for the database. The pointer does not own the set, so it must
// not be used once the context drops it.
const VisibleComputerSet* WebReportsDataContext::FindVisibleComputers(std::int32_t databaseID) const {
    const auto found = visibleComputers_.find(databaseID);
    return found == visibleComputers_.end() ? nullptr : found->second.get();
}

const VisiblePatchelSet* WebReportsDataContext::FindVisiblePatchels(std::int32_t databaseID) const {
    const auto found = visiblePatchels_.find(databaseID);
    return found == visiblePatchels_.end() ? nullptr : found->second.get();
}

// A database may have an entry with no set behind it; it counts as zero.
std::int32_t WebReportsDataContext::CountVisibleComputers() const {
    std::size_t count = 0;
    for (const auto& [id, set] : visibleComputers_)
        if (set) count += set->size();
    return static_cast<std::int32_t>(count);
}

std::int32_t WebReportsDataContext::CountVisiblePatchels() const {
    std::size_t count = 0;
    for (const auto& [id, set] : visiblePatchels_)
        if (set) count += set->size();
    return static_cast<std::int32_t>(count);
}

bool WebReportsDataContext::IsActionSiteDisplayName(std::int32_t databaseID, std::string_view text) {
    // An exact, case-sensitive match; for a database with an empty name the text is "ActionSite
    // ()".
    return text == "ActionSite (" + GetDatabaseName(databaseID) + ")";
}

bool TakeSessionsForIterator(WebReportsDataContext& context, SessionsSnapshot& snapshot) {
    return context.GetSessions(snapshot);
}

bool IsDatabaseUsableForIterator(WebReportsDataContext& context, std::int32_t databaseID,
                                 const StoreLoadFlags& required) {
    // The filters are asked first, so an excluded database costs no load check.
    return context.AcceptsDatabase(databaseID) && context.AreStoresLoaded(databaseID, required);
}
