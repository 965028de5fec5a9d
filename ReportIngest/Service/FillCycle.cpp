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
#include "ReportIngest/Queries/SiteContentLookups.h"
#include "ReportIngest/Replication/Replicate.h"
#include "ReportIngest/Service/DatabaseWaits.h"
#include "ReportIngest/Service/FillSchedule.h"
#include "ReportIngest/Service/MaintenanceStatements.h"
#include "ReportIngest/Service/ReportIngestInterruptor.h"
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

}  // namespace

void RunConnected(const FillServiceLinks& links) {
    const ReportIngestSettings& settings = *links.settings;
    LogStream("debug") << "Connecting to local database with DSN:" << settings.GetDSN()
                       << " Username:" << settings.GetUser();
    DatabaseConnectionSettings connectionSettings =
        DatabaseConnectionSettings::ForDSN(settings.GetDSN(), settings.GetUser(), settings.GetPassword());
    connectionSettings.Database = settings.GetDatabase();
    connectionSettings.APP = "ReportIngest";
    DatabaseConnection database(connectionSettings);
    // The second connection only carries replication's progress records.
    DatabaseConnection replicationProgress(connectionSettings);
    LogStream("debug") << "Connected to local database.";
    const SQLHDBC connection = database.GetODBCHandle();
    // The sessions a pass writes over through COPY.
    std::vector<std::unique_ptr<PostgreSQLSession>> copySessions;
    std::vector<PostgreSQLSession*> copySessionPointers;
    for (std::uint32_t i = 0; i < settings.FillConnections; ++i) {
        copySessions.push_back(OpenSessionBeside(connection, connectionSettings));
        copySessionPointers.push_back(copySessions.back().get());
    }
    CheckDatabaseVersion(connection);
    // Every wait of the run for a lock ends in time, every statement of a
    // pass too, and a stop cancels what the connections wait for.
    LimitLockWaits(connection, settings.DatabaseLockTimeoutSeconds);
    LimitLockWaits(replicationProgress.GetODBCHandle(), settings.DatabaseLockTimeoutSeconds);
    std::vector<int> backends = {BackendProcessID(connection), BackendProcessID(replicationProgress.GetODBCHandle())};
    for (PostgreSQLSession* session : copySessionPointers) {
        LimitLockWaits(*session, settings.DatabaseLockTimeoutSeconds);
        LimitStatementTime(*session, settings.PassStatementTimeoutSeconds);
        backends.push_back(BackendProcessID(*session));
    }
    const StopCancelsDatabaseWaits stopCancels(SessionKeywordsBeside(connection, connectionSettings),
                                               std::move(backends), *links.stopEvent);

    Instant lastReread = GetCurrentInstant();
    DirectoryChangeNotification change = OpenDirectoryChangeNotification(
        settings.GetBufferDir().GetSystemPath().c_str(), false, FILE_NOTIFY_CHANGE_FILE_NAME);
    // Replication between passes gives way to new report files (or a stop)
    // once it has run for the uninterruptible time.
    ReportIngestInterruptor interruptor(change, *links.stopEvent, settings.UnInterruptableReplicationMicroseconds);
    interruptor.Arm(GetCurrentInstant());
    ReplicationSourceLogin login;
    login.user = settings.GetReplicationUser();
    login.database = settings.GetReplicationDatabase();
    login.sslMode = settings.ReplicationSSLMode;
    login.passwordFile = settings.ReplicationPasswordFile;
    Replicate(connection, replicationProgress.GetODBCHandle(), login, interruptor);

    ReportNumberMap reportNumbers;
    std::int64_t reportNumbersVersion = LoadReportNumbers(connection, reportNumbers, 0);
    ReservedAnalyses reserved;
    LoadReservedAnalyses(connection, reserved);
    FillPassState state;
    std::string epoch = ReadEpoch(connection);
    const std::string serverURL = QueryReplicationServerURL(connection).ToString();

    // The next pass's files, read and parsed while a pass writes and
    // commits; the next pass checks their messages once this one has
    // committed and the work between passes is done, so every decision sees
    // what the database holds by then. A pass that fails drops them: they
    // are read again, after its own files.
    PassPipeline pipeline(links.stopFlag);
    while (!links.stopFlag->load()) {
        FillPassContext context;
        context.connection = connection;
        context.settings = &settings;
        context.reservedAnalyses = &reserved;
        context.state = &state;
        context.expectedEpoch = epoch;
        context.serverURL = serverURL;
        context.reportNumbers = &reportNumbers;
        context.resendQueue = links.resendQueue;
        context.stopFlag = links.stopFlag;
        context.badDocuments = RegistryBadDocumentSettings();
        context.copySessions = copySessionPointers;
        const std::size_t isolatedLeft = IsolatedPassesLeft();
        context.isolateFile = isolatedLeft > 0;
        bool groupFull = false;
        {
            FillPass pass(std::move(context));
            try {
                const PassStatementTimeLimit timeLimit(connection, settings.PassStatementTimeoutSeconds);
                // One file at a time is a search for a refused file: the
                // next pass reads its own.
                pipeline.Run(pass, isolatedLeft == 0);
            } catch (...) {
                if (links.stopFlag->load()) {
                    // A stop cancelled what the pass waited for; it rolled back.
                    LogStream("debug") << "The fill pass was stopped: " << DescribeCurrentException();
                    break;
                }
                if (IsDatabaseWaitCutOff()) {
                    // Rolled back, its files untouched: the next pass takes
                    // them again once whoever held the pass up lets go.
                    LogStream("critical") << "A fill pass waited too long for the database and was rolled back; "
                                             "trying again: "
                                          << DescribeCurrentException();
                    links.stopEvent->WaitMilliseconds(kRetryPauseMilliseconds);
                    continue;
                }
                if (pass.FailedOnContent() && isolatedLeft == 0) {
                    // The next passes take the files of this one singly.
                    SetIsolatedPassesLeft(pass.GetTakenFileCount());
                }
                throw;
            }
            groupFull = pass.IsGroupFull();
            if (isolatedLeft > 0) {
                SetIsolatedPassesLeft(pass.GetTakenFileCount() == 0 ? 0 : isolatedLeft - 1);
                groupFull = groupFull || isolatedLeft > 1;
            }
        }

        interruptor.Arm(GetCurrentInstant());

        // Replication by time, then what it and other writers change: a new
        // action site (new epoch), report numbers written elsewhere, site
        // versions the loader superseded.
        const Instant now = GetCurrentInstant();
        if ((now - lastReread).GetMicroseconds() > kRereadMicroseconds) {
            lastReread = now;
            Replicate(connection, replicationProgress.GetODBCHandle(), login, interruptor);
            epoch = ReadEpoch(connection);
            reportNumbersVersion = LoadReportNumbers(connection, reportNumbers, reportNumbersVersion);
            RemoveSupersededSiteVersions(connection);
        }

        if (ProcessFillSchedule().DailyStatementsDue(GetCurrentInstant(), GetLocalUTCOffset())) {
            if (!HistoricalCountsDoneToday(connection)) UpdateHistoricalCounts(connection);
            AggregateStatisticsBins(connection);
            if (settings.MaximumInactiveComputerAge != 0) {
                MarkStaleComputersDeleted(connection, settings.MaximumInactiveComputerAge);
            }
            ReindexResultsTablesDaily(database);
        }

        if (ProcessFillSchedule().SequenceUpdateDue(GetCurrentInstant(), settings.SequenceUpdatePeriodMinutes)) {
            links.sequenceUpdates->StartSequenceUpdate(reportNumbers, serverURL);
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
