#include "ReportIngest/Service/FillCycle.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/PostgreSQLSession.h"
#include "Database/Interface/ServerURLs.h"
#include "Database/Queries/Statistics/UpdateStatistics.h"
#include "Database/Schema/DatabaseMaintenance.h"
#include "ReportIngest/Batches/FillPass.h"
#include "ReportIngest/Batches/PassPipeline.h"
#include "ReportIngest/Buffer/ChangeWait.h"
#include "ReportIngest/Buffer/DirectoryChangeNotification.h"
#include "ReportIngest/Interruptor/ReportIngestInterruptor.h"
#include "ReportIngest/Queries/ReportNumberLookup.h"
#include "ReportIngest/Queries/SiteContentLookups.h"
#include "ReportIngest/Replication/Replicate.h"
#include "ReportIngest/Service/DatabaseWaits.h"
#include "ReportIngest/Service/FillSchedule.h"
#include "ReportIngest/Service/MaintenanceStatements.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Time/Clock.h"

namespace {

constexpr std::int64_t kRereadMicroseconds = 10 * std::int64_t{1000000};
constexpr std::uint32_t kIdleWaitMilliseconds = 10000;
// After a pass that waited too long for the database, before the next.
constexpr std::uint32_t kRetryPauseMilliseconds = 1000;

struct ProcessWideMarks {
    std::mutex mutex;
    // After a pass whose rows the database refused for their content: how
    // many of the next passes take one file each, so that the refused file
    // is found and set aside while the others go in.
    std::size_t isolatedPassesLeft = 0;
};

ProcessWideMarks& Marks() {
    static ProcessWideMarks marks;
    return marks;
}

// The results tables' re-indexing, part of the daily work. A refusal (a login
// that does not own the tables, say) is logged and the filling goes on; a
// lost connection ends the run as any other would.
void ReindexResultsTablesDaily(DatabaseConnection& database) {
    try {
        RunResultsTableMaintenance(database);
        LogStream("debug") << "Re-indexed the results tables.";
    } catch (const DatabaseConnectionError&) {
        throw;
    } catch (const ODBCException&) {
        LogStream("critical") << "Unable to re-index the results tables: " << DescribeCurrentException();
    }
}

std::string ReadEpoch(SQLHDBC connection) { return FormatActionSiteEpoch(GetActionSiteCreationTime(connection)); }

BadDocumentSettings RegistryBadDocumentSettings() {
    BadDocumentSettings settings;
    settings.directory = [] { return ReportIngestSettings::GetBadDocumentsPath(); };
    settings.keep = [] { return ReportIngestSettings::GetNumBadDocumentsToStore(); };
    settings.maximumBytes = [] { return std::uint64_t{ReportIngestSettings::GetMaximumBadDocumentsBytes()}; };
    return settings;
}

}  // namespace

namespace {

std::size_t IsolatedPassesLeft() {
    ProcessWideMarks& marks = Marks();
    std::lock_guard<std::mutex> lock(marks.mutex);
    return marks.isolatedPassesLeft;
}

void SetIsolatedPassesLeft(std::size_t count) {
    ProcessWideMarks& marks = Marks();
    std::lock_guard<std::mutex> lock(marks.mutex);
    marks.isolatedPassesLeft = count;
}

DatabaseConnectionSettings ConnectionSettingsOf(const ReportIngestSettings& settings) {
    LogStream("debug") << "Connecting to local database with DSN:" << settings.GetDSN()
                       << " Username:" << settings.GetUser();
    DatabaseConnectionSettings connectionSettings =
        DatabaseConnectionSettings::ForDSN(settings.GetDSN(), settings.GetUser(), settings.GetPassword());
    connectionSettings.Database = settings.GetDatabase();
    connectionSettings.APP = "ReportIngest";
    return connectionSettings;
}

// The run's connections: the main one, the second that only carries
// replication's progress records, and the sessions a pass writes over
// through COPY. Closed in the reverse order.
struct RunConnections {
    explicit RunConnections(const ReportIngestSettings& settings)
        : connectionSettings(ConnectionSettingsOf(settings)),
          database(connectionSettings),
          replicationProgress(connectionSettings) {
        LogStream("debug") << "Connected to local database.";
        for (std::uint32_t i = 0; i < settings.FillConnections; ++i) {
            copySessions.push_back(OpenSessionBeside(database.GetODBCHandle(), connectionSettings));
            copySessionPointers.push_back(copySessions.back().get());
        }
    }

    // Replication writes between passes, over the main connection and the
    // first pass session, which is idle then.
    ReplicationDestination LocalForReplication() const { return {database.GetODBCHandle(), *copySessions.front()}; }

    DatabaseConnectionSettings connectionSettings;
    DatabaseConnection database;
    DatabaseConnection replicationProgress;
    std::vector<std::unique_ptr<PostgreSQLSession>> copySessions;
    std::vector<PostgreSQLSession*> copySessionPointers;
};

// Every wait of the run for a lock ends in time, every statement of a pass
// too. Gives the backends of all the connections, whose waits a stop cancels.
std::vector<int> LimitDatabaseWaits(const RunConnections& connections, const ReportIngestSettings& settings) {
    const SQLHDBC connection = connections.database.GetODBCHandle();
    const SQLHDBC progress = connections.replicationProgress.GetODBCHandle();
    LimitLockWaits(connection, settings.DatabaseLockTimeoutSeconds);
    LimitLockWaits(progress, settings.DatabaseLockTimeoutSeconds);
    std::vector<int> backends = {BackendProcessID(connection), BackendProcessID(progress)};
    for (PostgreSQLSession* session : connections.copySessionPointers) {
        LimitLockWaits(*session, settings.DatabaseLockTimeoutSeconds);
        LimitStatementTime(*session, settings.PassStatementTimeoutSeconds);
        backends.push_back(BackendProcessID(*session));
    }
    return backends;
}

ReplicationSourceLogin ReplicationLoginOf(const ReportIngestSettings& settings) {
    ReplicationSourceLogin login;
    login.user = settings.GetReplicationUser();
    login.database = settings.GetReplicationDatabase();
    login.sslMode = settings.ReplicationSSLMode;
    login.passwordFile = settings.ReplicationPasswordFile;
    return login;
}

// What the passes look up in the database, loaded at the run's start; the
// report numbers and the epoch are read again by time.
struct RunLookups {
    ReportNumberMap reportNumbers;
    std::int64_t reportNumbersVersion = 0;
    ReservedAnalyses reserved;
    std::string epoch;
    std::string serverURL;
};

FillPassContext PassContext(const FillServiceLinks& links, const RunConnections& connections, RunLookups& lookups,
                            FillPassState& state, bool isolateFile) {
    FillPassContext context;
    context.connection = connections.database.GetODBCHandle();
    context.settings = links.settings;
    context.reservedAnalyses = &lookups.reserved;
    context.state = &state;
    context.expectedEpoch = lookups.epoch;
    context.serverURL = lookups.serverURL;
    context.reportNumbers = &lookups.reportNumbers;
    context.resendQueue = links.resendQueue;
    context.stopFlag = links.stopFlag;
    context.badDocuments = RegistryBadDocumentSettings();
    context.copySessions = connections.copySessionPointers;
    context.isolateFile = isolateFile;
    return context;
}

enum class PassEnd {
    Done,     // committed (or found nothing to do)
    Stopped,  // a stop cancelled it; the run ends
    CutOff,   // it waited too long for the database and rolled back; try again
    Refused,  // the database refused its rows' content; its files go singly next
};

// One fill pass, with the isolation of refused files: after a pass whose
// rows the database refused for their content, the next passes take one
// file each, at once and on the same connections (the refusal rolled the
// pass back and left them as they were). `groupFull` says whether files keep
// coming. Any other failure passes on.
PassEnd RunFillPass(PassPipeline& pipeline, FillPassContext context, const FillServiceLinks& links,
                    std::size_t isolatedLeft, bool& groupFull) {
    const SQLHDBC connection = context.connection;
    FillPass pass(std::move(context));
    try {
        const PassStatementTimeLimit timeLimit(connection, links.settings->PassStatementTimeoutSeconds);
        // One file at a time is a search for a refused file: the
        // next pass reads its own.
        pipeline.Run(pass, isolatedLeft == 0);
    } catch (...) {
        if (links.stopFlag->load()) {
            // A stop cancelled what the pass waited for; it rolled back.
            LogStream("debug") << "The fill pass was stopped: " << DescribeCurrentException();
            return PassEnd::Stopped;
        }
        if (IsDatabaseWaitCutOff()) {
            // Rolled back, its files untouched: the next pass takes
            // them again once whoever held the pass up lets go.
            LogStream("critical") << "A fill pass waited too long for the database and was rolled back; "
                                     "trying again: "
                                  << DescribeCurrentException();
            links.stopEvent->WaitMilliseconds(kRetryPauseMilliseconds);
            return PassEnd::CutOff;
        }
        if (pass.FailedOnContent() && isolatedLeft == 0) {
            // The next passes take the files of this one singly.
            LogStream("critical") << "The database refused the rows of a fill pass; taking its "
                                  << pass.GetTakenFileCount() << " files one at a time: " << DescribeCurrentException();
            SetIsolatedPassesLeft(pass.GetTakenFileCount());
            return PassEnd::Refused;
        }
        throw;
    }
    groupFull = pass.IsGroupFull();
    if (isolatedLeft > 0) {
        SetIsolatedPassesLeft(pass.GetTakenFileCount() == 0 ? 0 : isolatedLeft - 1);
        groupFull = groupFull || isolatedLeft > 1;
    }
    return PassEnd::Done;
}

// Replication by time, then what it and other writers change: a new
// action site (new epoch), report numbers written elsewhere, site
// versions the loader superseded.
void ReplicateAndRereadByTime(const RunConnections& connections, const ReplicationSourceLogin& login,
                              ReportIngestInterruptor& interruptor, Instant& lastReread, RunLookups& lookups) {
    const Instant now = GetCurrentInstant();
    if ((now - lastReread).GetMicroseconds() <= kRereadMicroseconds) return;
    lastReread = now;
    const SQLHDBC connection = connections.database.GetODBCHandle();
    Replicate(connections.LocalForReplication(), connections.replicationProgress.GetODBCHandle(), login, interruptor);
    lookups.epoch = ReadEpoch(connection);
    lookups.reportNumbersVersion = LoadReportNumbers(connection, lookups.reportNumbers, lookups.reportNumbersVersion);
    RemoveSupersededSiteVersions(connection);
}

void RunDailyStatementsWhenDue(DatabaseConnection& database, const ReportIngestSettings& settings) {
    if (!ProcessFillSchedule().DailyStatementsDue(GetCurrentInstant(), GetLocalUTCOffset())) return;
    const SQLHDBC connection = database.GetODBCHandle();
    if (!HistoricalCountsDoneToday(connection)) UpdateHistoricalCounts(connection);
    AggregateStatisticsBins(connection);
    if (settings.MaximumInactiveComputerAge != 0) {
        MarkStaleComputersDeleted(connection, settings.MaximumInactiveComputerAge);
    }
    ReindexResultsTablesDaily(database);
}

}  // namespace

void RunConnected(const FillServiceLinks& links) {
    const ReportIngestSettings& settings = *links.settings;
    RunConnections connections(settings);
    const SQLHDBC connection = connections.database.GetODBCHandle();
    CheckDatabaseVersion(connection);
    if (links.connected) links.connected();
    // A stop cancels what the connections wait for.
    std::vector<int> backends = LimitDatabaseWaits(connections, settings);
    const StopCancelsDatabaseWaits stopCancels(SessionKeywordsBeside(connection, connections.connectionSettings),
                                               std::move(backends), *links.stopEvent);

    Instant lastReread = GetCurrentInstant();
    DirectoryChangeNotification change = OpenDirectoryChangeNotification(
        settings.GetBufferDir().GetSystemPath().c_str(), false, FILE_NOTIFY_CHANGE_FILE_NAME);
    // Replication between passes gives way to new report files (or a stop)
    // once it has run for the uninterruptible time.
    ReportIngestInterruptor interruptor(change, *links.stopEvent, settings.UnInterruptableReplicationMicroseconds);
    interruptor.Arm(GetCurrentInstant());
    const ReplicationSourceLogin login = ReplicationLoginOf(settings);
    Replicate(connections.LocalForReplication(), connections.replicationProgress.GetODBCHandle(), login, interruptor);

    RunLookups lookups;
    lookups.reportNumbersVersion = LoadReportNumbers(connection, lookups.reportNumbers, 0);
    LoadReservedAnalyses(connection, lookups.reserved);
    FillPassState state;
    lookups.epoch = ReadEpoch(connection);
    lookups.serverURL = QueryReplicationServerURL(connection).ToString();

    // The next pass's files, read and parsed while a pass writes and
    // commits; the next pass checks their messages once this one has
    // committed and the work between passes is done, so every decision sees
    // what the database holds by then. A pass that fails drops them: they
    // are read again, after its own files.
    PassPipeline pipeline(links.stopFlag);
    while (!links.stopFlag->load()) {
        const std::size_t isolatedLeft = IsolatedPassesLeft();
        bool groupFull = false;
        const PassEnd end = RunFillPass(pipeline, PassContext(links, connections, lookups, state, isolatedLeft > 0),
                                        links, isolatedLeft, groupFull);
        if (end == PassEnd::Stopped) break;
        if (end == PassEnd::CutOff || end == PassEnd::Refused) continue;

        interruptor.Arm(GetCurrentInstant());
        ReplicateAndRereadByTime(connections, login, interruptor, lastReread, lookups);
        RunDailyStatementsWhenDue(connections.database, settings);
        if (ProcessFillSchedule().SequenceUpdateDue(GetCurrentInstant(), settings.SequenceUpdatePeriodMinutes)) {
            links.sequenceUpdates->StartSequenceUpdate(lookups.reportNumbers, lookups.serverURL);
        }

        // The files read meanwhile go to the next pass.
        const bool nextFilesRead = pipeline.CollectNextFiles();

        // Files keep coming when the pass stopped at its batch limit, a new
        // file interrupted the replication or the next pass's files are
        // read: the next pass starts at once.
        if (!links.stopFlag->load() && !interruptor.WasInterrupted() && !groupFull && !nextFilesRead) {
            PollStopOrChange(change, *links.stopEvent, kIdleWaitMilliseconds);
        }
    }
    LogStream("debug") << "Disconnecting from database.";
}
