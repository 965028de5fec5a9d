#include "WebReports/Data/Sessions/SessionGlobalState.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ServerURLs.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Trust/MastheadSignaturePolicy.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ScheduledActivityStore.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabasePasswords.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabases.h"
#include "WebReports/Data/Sessions/FilterVisibility.h"
#include "WebReports/Data/Sessions/SessionCacheFile.h"
#include "WebReports/Data/Sessions/SessionDataContext.h"
#include "WebReports/Data/Sessions/WebReportsStatusUpdater.h"
#include "Windows/System/ExecutableDirectory.h"

namespace {

// The connection settings of an entry, every value placed safely by the
// connection-string builder.
DatabaseConnectionSettings MakeSettings(const RemoteDatabaseEntry& entry) {
    DatabaseConnectionSettings settings =
        entry.isDSN ? DatabaseConnectionSettings::ForDSN(entry.dsnName, entry.userName, entry.password)
                    : DatabaseConnectionSettings::ForDriver(entry.server.empty() ? "127.0.0.1" : entry.server,
                                                            entry.driver.empty() ? "SQL Server" : entry.driver,
                                                            entry.userName, entry.password);
    settings.Database = entry.database.empty() && !entry.isDSN ? kDefaultDriverFormDatabase : entry.database;
    // A password the settings pages stored is read by libpq from the
    // database's own password file; without one, libpq's own choice.
    if (entry.password.empty() && !entry.trustedConnection && HasRemoteDatabasePassword(entry.name))
        settings.PasswordFile = RemoteDatabasePasswordFile(entry.name);
    return settings;
}

FileLocation MakeFolder(const FileLocation& parent, const std::string& name) {
    FileLocation folder = FileLocation::FileLocationJoin(parent, name.c_str());
    std::filesystem::create_directories(folder.GetSystemPath());
    return folder;
}

// The wizard schema's folder: "reference" beside the program, where the
// installation puts "VNTOJO.xsd" (bin/reference) and the build copies it. It
// lies apart from the data directory, whose folders are the databases' own
// (a database named "reference" would share it) and which the service's
// account may write.
FileLocation WizardSchemaFolder() {
    return FileLocation::FileLocationJoin(FileLocation(GetExecutableDirectory().GetText()), "reference");
}

}  // namespace

namespace {

std::mutex runnerLock;
ScheduledActivityRunner& InstalledRunner() {
    static ScheduledActivityRunner runner;
    return runner;
}

WebReportsThreadTexts BackgroundTexts() {
    return {"Begin web reports background thread...", "Background thread threw exception: ",
            "Background thread threw STL exception: ", "background thread exception!"};
}

WebReportsThreadTexts SchedulingTexts() {
    return {"Begin web reports scheduling thread...", "Scheduling thread threw exception: ",
            "Scheduling thread threw STL exception: ", "Scheduling thread exception!"};
}

}  // namespace

// The scheduling thread's pass is bound when the thread starts (it needs the
// reporting database).
SessionGlobalState::SessionGlobalState(WebReportsConfiguration& configuration, RetryDelays retryDelays)
    : configuration_(configuration),
      retries_(retryDelays),
      lastRefresh_(GetCurrentInstant()),
      background_(
          BackgroundTexts(), std::chrono::milliseconds(10), [this] { RunBackgroundPass(); },
          [this] { StopSessionTaskWorkers(); }),
      scheduling_(SchedulingTexts(), std::chrono::milliseconds(1000), [this] {
          if (schedulingDatabase_ != nullptr) RunSchedulingPass(*schedulingDatabase_);
      }) {}

SessionGlobalState::~SessionGlobalState() { Stop(); }

void SessionGlobalState::InstallScheduledActivityRunner(ScheduledActivityRunner runner) {
    const std::lock_guard<std::mutex> guard(runnerLock);
    InstalledRunner() = std::move(runner);
}

void SessionGlobalState::Start(WebReportsODBCDatabase* reportingDatabase) {
    try {
        ConnectRemote(EnumerateRemoteDatabases());
    } catch (...) {
        LogStream("debug") << "Connecting the remote databases failed: " << DescribeCurrentException();
    }
    lastRefresh_ = GetCurrentInstant();
    background_.Start();
    schedulingDatabase_ = reportingDatabase;
    if (reportingDatabase != nullptr) scheduling_.Start();
}

void SessionGlobalState::Stop() {
    scheduling_.Stop();
    background_.Stop();
    StopSessionTaskWorkers();
}

void SessionGlobalState::StopSessionTaskWorkers() {
    SessionMap sessions;
    {
        const SessionsLock::ReadHold hold(GetSessionsLock());
        sessions = sessions_;
    }
    for (const auto& [number, session] : sessions) session->StopTaskWorker();
}

SessionGlobalState::Prepared SessionGlobalState::Prepare(const RemoteDatabaseEntry& settings) {
    Prepared prepared;
    prepared.connection = MakeDatabaseConnection(MakeSettings(settings));
    // The session's task connection takes the same time-out; without a
    // setting, a whole load of a large database is never cut short.
    prepared.connection->SetConnectionTimeout(GetQueryTimeout(settings.name));
    CheckDatabaseVersion(prepared.connection->GetODBCHandle());
    // A number that a racing attempt takes but does not use is never given
    // again: numbers only grow.
    prepared.number = nextNumber_++;
    const DatabaseConnection& connection = *prepared.connection;
    const std::string folderName = !connection.GetDSN().empty() ? connection.GetDSN() : connection.GetSettings().Server;
    const FileLocation dataFolder = MakeFolder(configuration_.GetDataDirectory(), folderName);
    const FileLocation privateFolder = MakeFolder(configuration_.GetPrivateDataDirectory(), folderName);
    prepared.session = std::make_shared<WebReportsSession>(prepared.connection, settings.name, prepared.number,
                                                           WizardSchemaFolder(), dataFolder, privateFolder);
    prepared.session->SetLastCacheWrite(settings.lastTimeCacheWritten);
    try {
        GetActionSiteCreationTime(prepared.connection->GetODBCHandle());
        prepared.hasActionSite = true;
    } catch (const NoActionSiteFound&) {
        prepared.hasActionSite = false;
    }
    return prepared;
}

bool SessionGlobalState::ConnectDatabase(const RemoteDatabaseEntry& settings, bool force) {
    if (!force && settings.disabled) return true;
    const std::string name = settings.name;
    {
        const SessionsLock::ReadHold hold(GetSessionsLock());
        const auto number = numbers_.find(name);
        if (number != numbers_.end()) {
            const auto session = sessions_.find(number->second);
            if (session != sessions_.end()) {
                if (session->second->IsConnected()) return true;
                LogStream("debug") << "Attempting to reconnect database";
                throw WebReportsInvalidSessionConnection();
            }
        }
    }
    // A database refused for a reason that another attempt soon would not
    // change waits for its next attempt; the settings pages (force) try it
    // at once.
    if (!force && !retries_.IsDue(name, DatabaseRetrySchedule::Clock::now())) return false;
    // The connection, its checks and the session are made without any hold,
    // so pages and other databases never wait for this one.
    Prepared prepared;
    try {
        prepared = Prepare(settings);
    } catch (const BadDatabaseVersion&) {
        const std::string error =
            "Viravoziri database '" + name + "' is not compatible with this version of Web Reports.";
        return RefuseConnection(name, error, error);
    } catch (const DatabaseNotInitialized&) {
        // It connects, so its failures are not counted toward switching it
        // off: no attempt would give it a schema.
        const std::string error = "Viravoziri database '" + name +
                                  "' holds no schema: no server database was installed in it, and a schema comes "
                                  "with a deployment's installation; " +
                                  DescribeDatabaseWithoutDeployment(settings) + ".";
        return RefuseConnection(name, error, error);
    } catch (const BadConnectionPointer&) {
        const std::string error =
            "BadConnectionPointer for '" + name + "'. Please contact the Web Reports Server administrator.";
        return RefuseConnection(name, error, error);
    } catch (const ODBCException& error) {
        // Counted: the database is switched off after ConnectionRetries.
        CountFailedAttempt(settings, error.GetMessage());
        return false;
    } catch (const std::exception&) {
        // Anything else (its folders cannot be made, say) would otherwise
        // fail every background pass and hold up the databases after it.
        const std::string error = DescribeCurrentException();
        return RefuseConnection(name, "Database '" + name + "' could not be connected: " + error, error);
    }

    {
        const SessionsLock::WriteHold hold(GetSessionsLock());
        const auto number = numbers_.find(name);
        if (number != numbers_.end() && sessions_.count(number->second) != 0) {
            // Another caller connected it meanwhile; ours is dropped unused.
            if (sessions_.at(number->second)->IsConnected()) return true;
            LogStream("debug") << "Attempting to reconnect database";
            throw WebReportsInvalidSessionConnection();
        }
        numbers_[name] = prepared.number;
        names_[prepared.number] = name;
        connections_[prepared.number] = prepared.connection;
        sessions_[prepared.number] = prepared.session;
        DataMayHaveChanged();
        SetLoadState(prepared.number,
                     prepared.hasActionSite ? DatabaseLoadState::AwaitingLoad : DatabaseLoadState::NotInitialized);
        attemptsLeft_[name] = configuration_.GetConnectionRetries();
    }
    // Connected again: the reason it was switched off no longer holds (the
    // settings store is written outside the hold).
    if (!settings.disabledReason.empty()) DeleteRemoteDatabaseValue("DisabledReason", name);
    return true;
}

void SessionGlobalState::CountFailedAttempt(const RemoteDatabaseEntry& settings, const std::string& error) {
    std::int32_t left = 0;
    {
        const SessionsLock::WriteHold hold(GetSessionsLock());
        const auto entry = attemptsLeft_.find(settings.name);
        // A database switched on again after it was switched off starts
        // its count afresh.
        if (entry == attemptsLeft_.end() || entry->second <= 0)
            left = attemptsLeft_[settings.name] = configuration_.GetConnectionRetries();
        else
            left = --entry->second;
        if (left != 0) return;
        DataMayHaveChanged();
        const auto number = numbers_.find(settings.name);
        if (number != numbers_.end()) {
            const auto session = sessions_.find(number->second);
            if (session != sessions_.end()) session->second->MarkConnectionInvalid();
        }
    }
    // Why, kept with the entry: the pages say it after a restart too, when
    // the error list no longer holds it.
    const std::string reason = "on " + DatabaseErrorList::TimeStampNow() + " after " +
                               std::to_string(configuration_.GetConnectionRetries() + 1) +
                               " failed connections in a row; the last one: " + error;
    try {
        SetRemoteDatabaseValue("DisabledReason", reason, settings.name);
        SetRemoteDatabaseValue("Disable", "1", settings.name);
    } catch (...) {
        LogStream("debug") << "Could not disable " << settings.name << ": " << DescribeCurrentException();
    }
    GetErrorList().AddOwnedError(settings.name,
                                 "Cannot connect to " + settings.name + ": " + error + ".  It has been disabled.");
}

bool SessionGlobalState::ConnectRemote(const std::vector<RemoteDatabaseEntry>& list) {
    bool result = false;
    for (const RemoteDatabaseEntry& entry : list) {
        try {
            result = ConnectDatabase(entry, false);
        } catch (const WebReportsInvalidSessionConnection&) {
            LogStream("debug") << "Exception: WebReportsInvalidSessionConnection in ConnectRemote: " << entry.name;
            result = false;
        }
    }
    return result;
}

bool SessionGlobalState::TestAndConnectDatabase(const RemoteDatabaseEntry& settings, std::string& errorText) {
    try {
        DatabaseConnection test(MakeSettings(settings));
    } catch (const ODBCException& error) {
        errorText = error.GetMessage();
        return false;
    }
    try {
        if (ConnectDatabase(settings, true)) return true;
    } catch (const WebReportsInvalidSessionConnection&) {
        errorText = "Invalid session connection.";
        return false;
    }
    if (GetErrorList().IsEmpty()) {
        errorText = "Unknown Error: Could not connect. ";
        return false;
    }
    errorText = GetErrorList().TakeNewest();
    const std::size_t unnamed = errorText.find(":  - ");
    if (unnamed != std::string::npos) errorText.erase(0, unnamed + 5);
    return false;
}

void SessionGlobalState::SetLoadState(std::int32_t databaseID, DatabaseLoadState state) {
    const std::lock_guard<std::mutex> guard(stateLock_);
    loadStates_[databaseID] = state;
    DataMayHaveChanged();
}

std::optional<DatabaseLoadState> SessionGlobalState::GetLoadState(std::int32_t databaseID) {
    const std::lock_guard<std::mutex> guard(stateLock_);
    const auto state = loadStates_.find(databaseID);
    if (state == loadStates_.end()) return std::nullopt;
    return state->second;
}

void SessionGlobalState::RefreshSessions(bool full) {
    const SessionsLock::WriteHold hold(GetSessionsLock());
    // What a refresh changes moves the version by itself: a load step by
    // the load state, the visibility defaults and every applied task by the
    // session's content count. A refresh that finds nothing leaves it.
    for (const auto& [number, session] : sessions_) {
        const std::optional<DatabaseLoadState> state = GetLoadState(number);
        if (!state) continue;
        try {
            if (*state == DatabaseLoadState::NotInitialized) {
                TryLoadStep(*session, [&] { ProbeActionSite(number, *session); });
            } else if (*state != DatabaseLoadState::AwaitingLoad) {
                LogStream("debug") << "refreshing " << session->GetDatabaseName() << "...";
                if (full)
                    session->RefreshStores(true);
                else
                    session->RefreshStoresIfIdle();
            }
        } catch (const DatabaseConnectionError&) {
            LogStream("debug") << "Database connection error while refreshing session, connection invalid";
            session->MarkConnectionInvalid();
        } catch (const std::exception&) {
            RecordSessionFailure(*session, "The database could not be refreshed: ");
        }
    }
    refreshCompleted_ = true;
}

bool SessionGlobalState::RefuseConnection(const std::string& name, const std::string& listedError,
                                          const std::string& loggedError) {
    GetErrorList().AddOwnedError(name, listedError);
    ScheduleRetry(name, "Connecting", loggedError);
    return false;
}

void SessionGlobalState::ScheduleRetry(const std::string& name, const std::string& what, const std::string& error) {
    if (retries_.RecordFailure(name, error, DatabaseRetrySchedule::Clock::now()))
        LogStream("debug") << what << " database " << name << " failed: " << error
                           << " (tried again after a growing delay)";
}

void SessionGlobalState::ProbeActionSite(std::int32_t databaseID, WebReportsSession& session) {
    try {
        GetActionSiteCreationTime(session.GetConnection().GetODBCHandle());
        SetLoadState(databaseID, DatabaseLoadState::AwaitingLoad);
    } catch (const NoActionSiteFound&) {}
}

bool SessionGlobalState::TryLoadStep(WebReportsSession& session, const std::function<void()>& step) {
    const std::string name = session.GetDatabaseName();
    if (!retries_.IsDue(name, DatabaseRetrySchedule::Clock::now())) return false;
    std::string error;
    try {
        step();
        return true;
    } catch (const DatabaseConnectionError&) {
        error = DescribeCurrentException();
        session.MarkConnectionInvalid();
    } catch (const NoAuthorizedSignature&) {
        // A sentence for the refused signature, and where the anchors it
        // must lead to are looked for (read again when that folder changes).
        error = DescribeFailureForPeople() + " (the trusted root certificates are those in " +
                MastheadTrustAnchors::GetDefaultFolder() + ")";
    } catch (const std::exception&) {
        std::string kind;
        error = DescribeFailureInWords(kind);
        if (!kind.empty()) LogStream("debug") << "Loading database " << name << " failed in " << kind;
    }
    // The name directly: the write hold is held, and the name look-up of
    // AddDatabaseError would take the lock again.
    GetErrorList().AddDatabaseError(name, "The database could not be loaded: " + error);
    ScheduleRetry(name, "Loading", error);
    return false;
}

void SessionGlobalState::StartLoading(std::int32_t databaseID, WebReportsSession& session) {
    session.StartTaskWorker();
    const FileLocation cache = GetCacheFilePath(session.GetDatabaseName());
    // A retried load does not read the file into the stores a second time.
    if (configuration_.GetWriteCacheToDisk() && cacheRead_.insert(databaseID).second &&
        std::filesystem::exists(cache.GetSystemPath())) {
        try {
            WebReportsStatusUpdater progress;
            LoadWebReportsSessionFromDisk(session, cache, progress);
        } catch (...) {
            LogStream("debug") << "The session cache file could not be read: " << DescribeCurrentException();
        }
    }
    // The state moves on only once the first full refresh has started: a
    // database whose first load fails is tried again later rather than left
    // unloaded.
    session.RefreshStores(true);
    SetLoadState(databaseID, DatabaseLoadState::Loading);
}

void SessionGlobalState::ServiceForegroundTasks() {
    const SessionsLock::WriteHold hold(GetSessionsLock());
    for (const auto& [number, session] : sessions_) {
        const std::optional<DatabaseLoadState> state = GetLoadState(number);
        if (!state) continue;
        if (*state != DatabaseLoadState::Loaded) DataMayHaveChanged();
        if (*state == DatabaseLoadState::NotInitialized) {
            TryLoadStep(*session, [&] { ProbeActionSite(number, *session); });
        } else if (*state == DatabaseLoadState::AwaitingLoad) {
            if (!TryLoadStep(*session, [&] { StartLoading(number, *session); })) continue;
            const std::string name = session->GetDatabaseName();
            const std::uint32_t failed = retries_.RecordSuccess(name);
            if (failed != 0)
                LogStream("debug") << "Database " << name << " loaded after " << failed << " failed attempts";
        } else {
            try {
                // A loaded database's refresh is applied whole, under this
                // one write hold (or fails half-way); a task that changed the
                // stores moves the session's content count.
                session->ServiceWholeRefreshes();
            } catch (const DatabaseConnectionError&) {
                DataMayHaveChanged();
                LogStream("debug") << "Database connection error while servicing foreground task, connection invalid";
                session->MarkConnectionInvalid();
            } catch (const std::exception&) {
                // The database's own failure stays with it: the databases
                // after it are served all the same.
                DataMayHaveChanged();
                RecordSessionFailure(*session, "The database's refresh could not be applied: ");
            }
        }
    }
}

void SessionGlobalState::DropInvalidSessions() {
    std::vector<std::shared_ptr<WebReportsSession>> dropped;
    {
        const SessionsLock::WriteHold hold(GetSessionsLock());
        for (auto session = sessions_.begin(); session != sessions_.end();) {
            if (!session->second->IsConnectionInvalid() && removals_.count(session->first) == 0) {
                ++session;
                continue;
            }
            const std::int32_t number = session->first;
            removals_.erase(number);
            dropped.push_back(session->second);
            {
                const std::lock_guard<std::mutex> guard(stateLock_);
                loadStates_.erase(number);
            }
            connections_.erase(number);
            cacheRead_.erase(number);
            numbers_.erase(names_[number]);
            names_.erase(number);
            session = sessions_.erase(session);
        }
        if (!dropped.empty()) DataMayHaveChanged();
    }
    // The workers end outside the hold; the sessions go with the last
    // snapshot that still holds them.
    for (const auto& session : dropped) session->StopTaskWorker();
}

void SessionGlobalState::RecordSessionFailure(WebReportsSession& session, const std::string& what) {
    const std::string name = session.GetDatabaseName();
    // The list says it in words; a kind that has no sentence is named only
    // in the log.
    std::string kind;
    const std::string error = DescribeFailureInWords(kind);
    // The name directly: a write hold may be held.
    GetErrorList().AddDatabaseError(name, what + error);
    LogStream("debug") << name << " - " << what << error << (kind.empty() ? "" : " (" + kind + ")");
}

void SessionGlobalState::ForgetUnlistedDatabases(const std::vector<RemoteDatabaseEntry>& listed) {
    std::set<std::string> names;
    for (const RemoteDatabaseEntry& entry : listed) names.insert(entry.name);
    // Only a name that was listed and left goes: the settings pages connect a
    // new database a moment before they write its key.
    std::vector<std::string> gone;
    for (const std::string& name : listedNames_)
        if (names.count(name) == 0) gone.push_back(name);
    listedNames_ = std::move(names);
    if (gone.empty()) return;
    {
        const SessionsLock::WriteHold hold(GetSessionsLock());
        for (const std::string& name : gone) {
            attemptsLeft_.erase(name);
            const auto number = numbers_.find(name);
            if (number != numbers_.end() && sessions_.count(number->second) != 0) removals_.insert(number->second);
        }
        DataMayHaveChanged();
    }
    removedNames_.insert(removedNames_.end(), gone.begin(), gone.end());
}

void SessionGlobalState::ForgetRemovedDatabases() {
    // After their sessions went: no page adds a line of theirs any more.
    for (const std::string& name : removedNames_) {
        retries_.Forget(name);
        GetErrorList().RemoveDatabaseErrors(name);
        LogStream("debug") << "Database " << name << " left the list of databases: its session and errors are gone";
    }
    removedNames_.clear();
}

void SessionGlobalState::RunBackgroundPass() {
    const std::vector<RemoteDatabaseEntry> listed = EnumerateRemoteDatabases();
    ForgetUnlistedDatabases(listed);
    DropInvalidSessions();
    ForgetRemovedDatabases();
    ConnectRemote(listed);
    ServiceForegroundTasks();
    const bool requested = TakeRefreshRequest();
    const Instant now = GetCurrentInstant();
    const auto seconds = static_cast<std::int32_t>((now.GetMicroseconds() - lastRefresh_.GetMicroseconds()) / 1000000);
    if (seconds >= configuration_.GetRefreshSeconds() || requested) {
        RefreshSessions(requested);
        lastRefresh_ = now;
    }
    if (configuration_.GetWriteCacheToDisk()) WriteSessionCaches();
}

FileLocation SessionGlobalState::GetCacheFilePath(const std::string& databaseName) const {
    const std::string name = "WebReportsSessionCache_" + databaseName + ".dat";
    return FileLocation::FileLocationJoin(configuration_.GetPrivateDataDirectory(), name.c_str());
}

void SessionGlobalState::WriteSessionCaches() {
    const SessionsLock::ReadHold hold(GetSessionsLock());
    for (const auto& [number, session] : sessions_) {
        const std::optional<DatabaseLoadState> state = GetLoadState(number);
        if (!state || *state < DatabaseLoadState::Loading || session->IsConnectionInvalid()) continue;
        const std::string name = session->GetDatabaseName();
        // A refresh asked for while the file is written starts at once: the
        // write of millions of results takes seconds of this thread, and
        // gives way as soon as the request comes (it is written after the
        // refresh instead).
        try {
            if (!session->WriteCacheIfDue(GetCacheFilePath(name), configuration_.GetCacheWritePeriod(), false, true,
                                          [this] { return IsRefreshRequested(); }))
                continue;
        } catch (const std::exception&) {
            // The database's own failure, listed under its name (and gone
            // with it); the write is tried again after its period.
            RecordSessionFailure(*session, "The database's cache file could not be written: ");
            continue;
        }
        try {
            SetRemoteDatabaseNumber("LastTimeCacheWritten", session->GetLastCacheWrite(), name);
        } catch (...) {
            LogStream("debug") << "Could not record the cache write of " << name << ": " << DescribeCurrentException();
        }
    }
}

bool SessionGlobalState::RunSchedulingPass(WebReportsODBCDatabase& reportingDatabase) {
    if (HasNoSessions() || !AreAllDatabasesLoaded()) return false;
    const bool refreshed = TakeRefreshCompleted();
    const Instant due = reportingDatabase.GetScheduledActivityStore().GetNextDueTime();
    if (!refreshed && !(CurrentReportsInstant() > due && due > Instant())) return false;
    ScheduledActivityRunner runner;
    {
        const std::lock_guard<std::mutex> guard(runnerLock);
        runner = InstalledRunner();
    }
    if (runner) runner(*this, reportingDatabase, refreshed);
    return true;
}

std::unique_ptr<WebReportsDataContext> SessionGlobalState::CreateDataContext(
    WebReportsODBCDatabase& reportingDatabase) {
    return std::make_unique<SessionDataContext>(*this, &reportingDatabase);
}

bool SessionGlobalState::GetSessions(SessionsSnapshot& snapshot) {
    snapshot.hold = MakeSharedReadHold(GetSessionsLock());
    snapshot.sessions = &sessions_;
    return true;
}

bool SessionGlobalState::CopyRetrievedProperty(std::int32_t databaseID, const RetrievedPropertyID& property,
                                               RetrievedProperty& out) {
    const SessionsLock::ReadHold hold(GetSessionsLock());
    const auto session = sessions_.find(databaseID);
    if (session == sessions_.end()) return false;
    const RetrievedPropertyMap& properties = session->second->GetRetrievedPropertyStore().GetProperties();
    const auto found = properties.find(property);
    if (found == properties.end()) return false;
    out = found->second;
    return true;
}

std::shared_ptr<WebReportsSession> SessionGlobalState::FindSession(std::int32_t databaseID) {
    const SessionsLock::ReadHold hold(GetSessionsLock());
    const auto session = sessions_.find(databaseID);
    return session == sessions_.end() ? nullptr : session->second;
}

std::int32_t SessionGlobalState::GetDatabaseID(std::string_view name) {
    const SessionsLock::ReadHold hold(GetSessionsLock());
    const auto number = numbers_.find(std::string(name));
    return number == numbers_.end() ? -1 : number->second;
}

std::string SessionGlobalState::GetDatabaseName(std::int32_t id) {
    const SessionsLock::ReadHold hold(GetSessionsLock());
    const auto name = names_.find(id);
    return name == names_.end() ? std::string() : name->second;
}

std::vector<RemoteDatabaseEntry> SessionGlobalState::EnumerateRemoteDatabases() {
    return ReadRemoteDatabaseList([this](const std::string& name) { return GetDatabaseID(name); });
}

bool SessionGlobalState::ReadReadiness(std::int32_t databaseID, WebReportsSession& session, StoreLoadFlags& flags) {
    const std::optional<DatabaseLoadState> state = GetLoadState(databaseID);
    if (state == DatabaseLoadState::Loaded) {
        flags.fill(true);
        return true;
    }
    if (!session.GetStoreReadiness(flags)) return false;
    if (state == DatabaseLoadState::Loading) SetLoadState(databaseID, DatabaseLoadState::Loaded);
    flags.fill(true);
    return true;
}

bool SessionGlobalState::GetLoadingStatus(std::int32_t databaseID, StoreLoadFlags& flags) {
    const SessionsLock::ReadHold hold(GetSessionsLock());
    const auto session = sessions_.find(databaseID);
    if (session == sessions_.end() || !GetLoadState(databaseID)) {
        flags.fill(true);
        return true;
    }
    return ReadReadiness(databaseID, *session->second, flags);
}

bool SessionGlobalState::AreAllDatabasesLoaded() {
    const SessionsLock::ReadHold hold(GetSessionsLock());
    for (const auto& [number, session] : sessions_) {
        StoreLoadFlags flags;
        if (!ReadReadiness(number, *session, flags)) return false;
    }
    return true;
}

bool SessionGlobalState::AreStoresLoaded(std::int32_t databaseID, const StoreLoadFlags& required) {
    const SessionsLock::ReadHold hold(GetSessionsLock());
    const auto session = sessions_.find(databaseID);
    if (session == sessions_.end()) return false;
    if (GetLoadState(databaseID) == DatabaseLoadState::NotInitialized) {
        AddDatabaseError(databaseID, NotInitializedText(names_[databaseID]));
        return false;
    }
    StoreLoadFlags flags;
    if (ReadReadiness(databaseID, *session->second, flags)) return true;
    for (std::size_t flag = 0; flag < flags.size(); ++flag)
        if (required[flag] && !flags[flag]) return false;
    return true;
}

namespace {

// The listed entry of a name, read without the sessions lock (the callers
// may hold it either way); one of only that name when it is not listed.
RemoteDatabaseEntry ListedEntryNamed(const std::string& name) {
    for (const RemoteDatabaseEntry& entry : ReadRemoteDatabaseList(nullptr))
        if (entry.name == name) return entry;
    return RemoteDatabaseEntry(name);
}

// What to do with it, as the pages say it: a way that leaves the deployment
// this installation's root server serves as it is.
std::string SetUpCommandSentence(const std::string& name) {
    return DescribeDatabaseWithoutDeployment(ListedEntryNamed(name));
}

}  // namespace

std::string SessionGlobalState::NotInitializedText(const std::string& name) {
    return "Viravoziri database '" + name +
           "' has not been initialized.  Connect a VNT Console to the database to complete initialization.  It "
           "holds no deployment yet, and every scheduled activity is held until it is loaded: " +
           SetUpCommandSentence(name) + ".";
}

std::string SessionGlobalState::DescribeActivityHold() {
    std::vector<std::string> reasons;
    {
        const SessionsLock::ReadHold hold(GetSessionsLock());
        if (sessions_.empty()) reasons.emplace_back("no database is connected yet");
        for (const auto& [number, session] : sessions_) {
            const auto named = names_.find(number);
            const std::string name = named == names_.end() ? std::string() : named->second;
            StoreLoadFlags flags;
            if (GetLoadState(number) == DatabaseLoadState::NotInitialized)
                reasons.push_back("the database '" + name + "' holds no deployment yet; " + SetUpCommandSentence(name));
            else if (!ReadReadiness(number, *session, flags))
                reasons.push_back("the database '" + name + "' has not loaded yet");
        }
    }
    if (!HasNoErrors())
        reasons.emplace_back(
            "errors are listed on the View Errors page (activities run again once an administrator has cleared "
            "them there)");
    if (reasons.empty()) return std::string();
    std::string text = "Scheduled activities are held: ";
    for (std::size_t i = 0; i < reasons.size(); ++i) text += (i == 0 ? "" : "; ") + reasons[i];
    return text + ".";
}

void SessionGlobalState::RethrowBackgroundFailures() {
    background_.RaisePendingException();
    scheduling_.RaisePendingException();
    const SessionsLock::ReadHold hold(GetSessionsLock());
    for (const auto& [number, session] : sessions_) {
        try {
            session->RaiseTaskException();
        } catch (const DatabaseConnectionError&) {
            session->MarkConnectionInvalid();
            throw;
        } catch (...) {
            throw DatabaseBackgroundFailure(session->GetDatabaseName(), std::current_exception());
        }
    }
}

void SessionGlobalState::ResetUserStores(const std::string& sessionKey) {
    const SessionsLock::ReadHold hold(GetSessionsLock());
    for (const auto& [number, session] : sessions_) session->GetUserSpecificStores().RemoveUserStore(sessionKey);
}

void SessionGlobalState::DropUserStores(const std::vector<std::string>& sessionKeys) {
    for (const std::string& key : sessionKeys) ResetUserStores(key);
}

void SessionGlobalState::PrepareVisibleSets(WebReportsDataContext& context) {
    const WebReportsFilter& first = context.GetRestrictionFilter();
    const WebReportsFilter& second = context.GetReportFilter();
    const SessionsLock::ReadHold hold(GetSessionsLock());
    for (const auto& [number, session] : sessions_) {
        const SessionFilterScope scope{
            *session, number, names_[number],
            [this](std::int32_t id, const StoreLoadFlags& required) { return AreStoresLoaded(id, required); }};
        const std::shared_ptr<WebReportsUserSpecificStore> store =
            session->GetUserSpecificStores().GetUserStore(context.GetSessionKey());
        store->Touch();

        SharedVisibleComputerSet& computers = context.GetVisibleComputerSetsForUpdate()[number];
        const ComputerVisibilityKey computerKey = ComputerVisibilityKey::Of(first, second);
        if (store->IsComputerCacheValid() && store->ComputerKeyMatches(computerKey)) {
            computers = store->GetVisibleComputers();
        } else {
            auto made = std::make_shared<VisibleComputerSet>();
            const bool complete = VisibleComputersOfDatabase(scope, first, second, *made);
            computers = std::move(made);
            if (complete) store->SetComputerCache(computerKey, computers);
        }

        SharedVisiblePatchelSet& patchels = context.GetVisiblePatchelSetsForUpdate()[number];
        const ContentVisibilityKey contentKey = ContentVisibilityKey::Of(first, second);
        if (store->IsContentCacheValid() && !store->ContentKeyChanged(contentKey)) {
            patchels = store->GetVisiblePatchels();
        } else {
            auto made = std::make_shared<VisiblePatchelSet>();
            const bool complete = VisiblePatchelsOfDatabase(scope, first, second, *made);
            patchels = std::move(made);
            if (complete) store->SetContentCache(contentKey, patchels);
        }
    }
}

std::optional<std::vector<std::uint64_t>> SessionGlobalState::GetDataVersion() {
    const SessionsLock::ReadHold hold(GetSessionsLock());
    std::vector<std::uint64_t> version;
    version.reserve(1 + sessions_.size());
    version.push_back(dataVersion_.load(std::memory_order_acquire));
    for (const auto& [number, session] : sessions_) {
        version.push_back(session->GetContentChangeCount());
        version.push_back(session->GetRetrievedPropertyResultStore().GetChangeCount());
    }
    return version;
}

void SessionGlobalState::MarkSessionForRemoval(std::int32_t databaseID) {
    const SessionsLock::WriteHold hold(GetSessionsLock());
    if (sessions_.count(databaseID) != 0) removals_.insert(databaseID);
    DataMayHaveChanged();
}

namespace {

// The host of a URL: after "//" up to the next ":", or the next "/" when
// there is no ":"; "" when the URL has no "//".
std::string URLHost(const std::string& url) {
    const std::size_t slashes = url.find("//");
    if (slashes == std::string::npos) return std::string();
    const std::size_t start = slashes + 2;
    std::size_t end = url.find(':', start);
    if (end == std::string::npos) end = url.find('/', start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The text as a LIKE pattern matches it literally ("\" escapes).
std::string LiteralLikePattern(const std::string& text) {
    std::string pattern;
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern;
}

}  // namespace

// The statements run on a connection of their own with the session's
// settings, so they never meet the session's own work on its connection.
void SessionGlobalState::RegisterAggregatedBy(std::int32_t databaseID, const std::string& url) {
    const std::shared_ptr<WebReportsSession> session = FindSession(databaseID);
    if (session == nullptr || url.empty()) return;
    DatabaseConnection connection(session->GetConnection().GetSettings());
    for (const std::string& registered : GetAggregatedByURLs(connection))
        if (EqualsIgnoringCase(ConstData(registered), ConstData(url))) return;
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(url);
    statement.ExecuteDirect(
        "insert into AGGREGATEDBY(WebReportsURL, LastAggregatedTime) values(?, now() AT TIME ZONE 'UTC')");
}

void SessionGlobalState::UnregisterAggregatedBy(std::int32_t databaseID, const std::string& url) {
    const std::shared_ptr<WebReportsSession> session = FindSession(databaseID);
    const std::string host = URLHost(url);
    if (session == nullptr || host.empty()) return;
    DatabaseConnection connection(session->GetConnection().GetSettings());
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text("%/" + LiteralLikePattern(host) + "%/%");
    statement.ExecuteDirect("delete from AGGREGATEDBY where WebReportsURL LIKE ?");
}
