/*
 * Runs one pass over buffered report files: parses them, checks each report, gathers the rows of
 * the accepted ones in memory, writes them in transactions and deletes the files after the commit.
 * Run drives this: CheckFile hands each message to HandleParsedMessage, which fills rows_ through
 * the Queue functions, and WriteAndCommit writes rows_ over ODBC or over several COPY sessions at
 * once. The report-number map belongs to the caller and moves with each accepted report, so Run
 * puts it back when a pass stops or fails. Mark and RollBackTo undo a single report.
 */
#include "ReportIngest/Batches/FillPass.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>
#include <type_traits>

#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTimeStamp.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Queries/Statistics/StatisticalSums.h"
#include "ReportIngest/Acceptance/ReportAcceptance.h"
#include "ReportIngest/Acceptance/StatisticsDate.h"
#include "ReportIngest/Batches/FillPassInternal.h"
#include "ReportIngest/Batches/PerformanceCount.h"
#include "ReportIngest/Batches/ResultTexts.h"
#include "ReportIngest/Batches/StoredValues.h"
#include "ReportIngest/Message/ReportNumbers.h"
#include "ReportIngest/Message/ReportedActionStatus.h"
#include "ReportIngest/Message/ResultsMessageErrors.h"
#include "ReportIngest/Message/StatisticalSamples.h"
#include "ReportIngest/Queries/CopyMergeWriting.h"
#include "ReportIngest/Queries/OperatorRecords.h"
#include "ReportIngest/Queries/RowVersionCounter.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/ReportSender/ReportSender.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/Stopwatch.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/Time/ZonedTime.h"

namespace {

// Throws when the name is missing, so a pass cannot be constructed without the reserved properties
// its constructor asks for.
RetrievedPropertyID FindReserved(const ReservedAnalyses& analyses, const char* name) {
    const auto found = analyses.find(name);
    if (found == analyses.end()) {
        throw ExceptionPL(std::string("Couldn't find reserved property named \"") + name + "\".");
    }
    return found->second;
}

BufferScanSettings ScanSettings(const FillPassContext& context) {
    BufferScanSettings scan;
    scan.directory = context.settings->GetBufferDir();
    scan.maximumMessageGroupSize = context.settings->MaximumMessageGroupSize;
    scan.maxMessageDepth = context.settings->MaxMessageDepth;
    scan.checkCompressedMessageSize = context.settings->CheckCompressedMessageSize;
    scan.maximumCompressedMessageSize = context.settings->MaximumCompressedMessageSize;
    scan.maximumDecompressedFileBytes = context.settings->MaximumDecompressedFileBytes;
    scan.maximumDecompressionRatio = context.settings->MaximumDecompressionRatio;
    scan.maximumMessageSize = context.settings->MaximumMessageSize;
    scan.maximumMessageGroupBytes = context.settings->MaximumMessageGroupBytes;
    // An isolating pass takes a single file, so that a refusal by the database can be put down to
    // that file.
    scan.maximumFiles = context.isolateFile ? 1 : 0;
    scan.badDocuments = context.badDocuments;
    if (context.state) {
        // The budget is built once and then lives in the state, so what senders have used of it
        // carries over from pass to pass. The scan settings hold just a pointer to it: the state
        // must outlive every scan made with them.
        if (!context.state->senderBudget) {
            context.state->senderBudget.emplace(context.settings->MaximumDecompressedSenderBytes,
                                                std::chrono::seconds(context.settings->DecompressionPeriodSeconds),
                                                context.settings->MaximumDecompressedAllSendersBytes);
        }
        scan.senderBudget = &*context.state->senderBudget;
    }
    return scan;
}

// The zero offset gives the fields in UTC, whatever the server's own time zone is.
TIMESTAMP_STRUCT UTCTimeStamp(Instant instant) { return ConvertToSQLTimeStamp(ZonedTime::FromInstant(instant, 0)); }

// Statistics are dated in seconds since 1970 with a fraction: 1500000 microseconds become 1.5.
double DateInSeconds(const ResultsMessage& message) {
    return static_cast<double>(message.Date.GetMicroseconds()) / 1000000.0;
}

// Fills the key shared by samples, extensions and non-sampled records. The report number is the
// end of the report's range: a report covering 5 to 7 is recorded as 7.
void SetPropertyFields(StatisticalRecordKey& record, const RetrievedPropertyID& property,
                       const ResultsMessage& message) {
    record.siteID = property.SiteID;
    record.analysisID = property.AnalysisID;
    record.propertyID = property.PropertyID;
    record.computerID = static_cast<std::int32_t>(message.ComputerID);
    record.reportNumber = message.ReportSequenceRangeEnd;
}

// A timed statistic's value as a line names it.
std::string FormatStatistic(double value) {
    // "%g" prints six significant digits at most, so any double fits the 32 bytes: 2.6e73 becomes
    // "2.6e+73".
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A statistic whose sums the bins cannot hold is dropped alone, as one that
// is no number is: the database would refuse the pass's whole write.
void RequireFittingStatistic(const StatisticalSums& sums, const std::string& value) {
    constexpr std::size_t kNamedBytes = 64;  // a value of a megabyte of digits is named by its start
    if (!sums.FitTheStatisticalBins())
        throw ValueBeyondDatabase("statistic",
                                  value.size() <= kNamedBytes ? value : value.substr(0, kNamedBytes) + "...",
                                  "values whose fourth powers over a day of every computer fit a double, at most "
                                  "about 2.6e73 in size");
}

}  // namespace

// Converts to UTC before taking the fields apart, so day, month and year can all differ from the
// local ones: 31 December 2025, 23:30 at one hour behind UTC gives "01 Jan 2026 00:30:00". Day and
// year are padded with zeros to two and four digits.
std::string FormatActionSiteEpoch(const ZonedTime& creationTime) {
    const ZonedTime utc = ZonedTime::FromInstant(Instant::FromZonedTime(creationTime), 0);
    char day[3] = {static_cast<char>('0' + utc.day / 10), static_cast<char>('0' + utc.day % 10), 0};
    std::string year = std::to_string(utc.year);
    while (year.size() < 4) year.insert(year.begin(), '0');
    return std::string(day) + " " + MonthName(utc.month) + " " + year + " " + FormatTimeOfDay(utc.GetTimeOfDay());
}

// The later initialisers read the member context_, as the parameter has been moved from by then.
// Members are initialised in the order of their declaration, so context_ has to stay declared
// ahead of those that use it. The acceptor is given the caller's own report-number map, not one of
// the pass.
FillPass::FillPass(FillPassContext context)
    : context_(std::move(context)),
      settings_(*context_.settings),
      clientAdministrators_(FindReserved(*context_.reservedAnalyses, "Client Administrators")),
      relayServiceInstalled_(FindReserved(*context_.reservedAnalyses, "VNT Relay Service Installed")),
      computerName_(FindReserved(*context_.reservedAnalyses, "Computer Name")),
      acceptor_(*context_.reportNumbers, context_.expectedEpoch, context_.serverURL, *context_.resendQueue,
                settings_.IgnoreSequenceNumbers) {}

FillPass::~FillPass() = default;

// Gives the pass files that have been read already, so that Run skips its own scan. It has to be
// called before Run; after a null pointer Run reads the files itself.
void FillPass::UseFiles(std::unique_ptr<PassFiles> files) { files_ = std::move(files); }

// Settings for reading the next pass's files while this pass still holds its own. The files
// finished here stay in the buffer until the commit, so they are named as skipped; otherwise the
// next pass would take the same reports again.
BufferScanSettings FillPass::NextPassScanSettings() const {
    BufferScanSettings next = ScanSettings(context_);
    if (files_) {
        for (const FileLocation& file : files_->GetScan().GetFinishedFiles()) {
            next.skippedFiles.insert(file.GetSystemPath());
        }
    }
    return next;
}

namespace {

// A failure that is the database's, not the file's: it ends the pass and
// leaves every file in place.
bool IsDatabaseFailure() {
    // Rethrows the exception being handled in order to sort it by type. This works inside a catch
    // block alone: with no exception in hand a bare throw ends the process.
    try {
        throw;
    } catch (const ODBCException&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// Ends in one of four ways: committed, with the files deleted or kept for TakeCommittedFiles;
// stopped, with nothing written; the isolated file set aside as a bad document; or an exception.
// In all but the first the report-number map is put back. The callback whileWriting runs after the
// stop check and just before the write, and an exception from it is handled like a failed write.
void FillPass::Run(const std::function<void()>& whileWriting) {
    Stopwatch stopwatch;
    stopwatch.Start();
    // Makes the first accepted report load the caches anew, so that a pass sees current sites and
    // users. A pass that accepts nothing makes no cache queries.
    cachesLoaded_ = false;
    acceptedMessages_ = 0;
    // The map moves with every accepted message; a pass that does not commit
    // must leave it as the database has it.
    const ReportNumberMap numbersBefore = *context_.reportNumbers;
    // Without a stop flag the pass cannot be stopped early.
    const auto stopped = [this] { return context_.stopFlag && context_.stopFlag->load(); };
    try {
        if (!files_) {
            files_ = std::make_unique<PassFiles>(ScanSettings(context_), context_.stopFlag);
            files_->Read();
        }
        // Kept as members, so that both answers remain after TakeCommittedFiles has moved files_
        // out.
        groupFull_ = files_->GetScan().IsGroupFull();
        takenFiles_ = files_->GetScan().GetTakenFileCount();
        Stopwatch checking;
        checking.Start();
        for (ParsedReportFile& file : files_->GetFiles()) {
            // A stop is noticed between two files. The reports taken so far are undone by the
            // check that follows this block.
            if (stopped()) break;
            CheckFile(file);
        }
        LogPerformanceLine({"messages checked", acceptedMessages_, checking.GetElapsed(), "messages"});
    } catch (...) {
        *context_.reportNumbers = numbersBefore;
        throw;
    }
    if (stopped()) {
        // Nothing queued is written and nothing is deleted: the next run
        // reads the same files again.
        *context_.reportNumbers = numbersBefore;
        return;
    }
    BufferDirectoryScan& scan = files_->GetScan();
    try {
        if (whileWriting) whileWriting();
        WriteAndCommit();
    } catch (...) {
        *context_.reportNumbers = numbersBefore;
        failedOnContent_ = IsContentRefusal();
        // The pass goes on only if it holds one isolated file and the rows themselves were
        // refused. Any other failure is rethrown with no finished file deleted. failedOnContent_
        // is set before that, so it still tells the kind of failure once the exception has left.
        if (!context_.isolateFile || !failedOnContent_) throw;
        for (const FileLocation& file : scan.GetFinishedFiles()) {
            LogStream("critical") << "The database refused the results of report file " << file.GetSystemPath()
                                  << "; writing its reports one at a time: " << DescribeCurrentException();
        }
    }
    // The second attempt runs after the handler above has ended. By then unwinding has destroyed
    // the failed transaction, so a new one can begin on the same connection.
    if (failedOnContent_) {
        try {
            WriteReportByReport(numbersBefore);
            failedOnContent_ = false;
        } catch (...) {
            *context_.reportNumbers = numbersBefore;
            if (!IsContentRefusal()) throw;
            // Refused even so (by its commit): the file goes whole.
            for (const FileLocation& file : scan.GetFinishedFiles()) {
                LogStream("critical") << "The database refused the results of report file " << file.GetSystemPath()
                                      << "; keeping it as a bad document: " << DescribeCurrentException();
            }
            // committed_ is not set on this path, since none of the file's rows are in the
            // database.
            deletedFiles_ = scan.DiscardFinishedFiles();
            return;
        }
    }
    // Set after the commit and before any deletion. The files are the one copy of the reports
    // until the database has them, so deleting them sooner would lose them if the commit failed.
    committed_ = true;
    if (!deferDeletion_) deletedFiles_ = DeleteCommittedFiles(*files_);
    LogPerformanceLine({"----------- Batch Complete", acceptedMessages_, stopwatch.GetElapsed(), "messages"});
}

// Hands the committed files to the caller, who then has to delete them. Gives null if the pass did
// not commit or has deleted its files itself, and also on a second call, because the pointer has
// been moved out.
std::unique_ptr<PassFiles> FillPass::TakeCommittedFiles() {
    if (!committed_ || !deferDeletion_) return nullptr;
    return std::move(files_);
}

namespace {

// Which report a line is about.
std::string NameReport(const ResultsMessage& message) {
    // Gives text such as " (computer 12, report 7)", with a leading space so that it can be joined
    // to a finished line.
    return " (computer " + std::to_string(message.ComputerID) + ", report " +
           std::to_string(message.ReportSequenceRangeEnd) + ")";
}

// The line of a report file that its one message made fail, inside the
// handler of that failure.
std::string DescribeRefusedReportFile(const FileLocation& location, const ResultsMessage& message) {
    const std::string path = location.GetSystemPath();
    std::string line;
    try {
        throw;
    } catch (const ComputerIDBeyondDatabase&) {
        line = "Report file " + path + " names a computer the database cannot hold; keeping it as a bad document: " +
               DescribeCurrentException();
    } catch (const ValueBeyondDatabase&) {
        line = "Report file " + path +
               " holds a value the database cannot hold; keeping it as a bad document: " + DescribeCurrentException();
    } catch (...) {
        line = "Unexpected exception encountered parsing file " + path + "; discarding: " + DescribeCurrentException();
    }
    const std::string sender = ReadReportSender(location);
    return line + NameReport(message) + " (from " + (sender.empty() ? std::string("a sender unknown") : sender) + ")";
}

}  // namespace

// Passes every report of the file to HandleParsedMessage and notes in file.queued which were
// accepted. A database failure goes through to Run and ends the pass. Any other failure costs a
// plain file as a whole, but an archive just the one report.
void FillPass::CheckFile(ParsedReportFile& file) {
    // Only the first few refused reports of a file get a line of their own;
    // the file's line counts them all.
    constexpr std::size_t kNamedRefusals = 3;
    std::size_t refused = 0;
    file.queued.assign(file.messages.size(), false);
    for (std::size_t index = 0; index < file.messages.size(); ++index) {
        const std::uint32_t acceptedBefore = acceptedMessages_;
        try {
            HandleParsedMessage(file.messages[index]);
            // The acceptor can decline a report without throwing. The count then stands still, and
            // the report is not marked as queued.
            file.queued[index] = acceptedMessages_ != acceptedBefore;
        } catch (...) {
            if (IsDatabaseFailure()) throw;
            if (!file.archive) {
                // A plain file's one report.
                LogStream("critical") << DescribeRefusedReportFile(file.location, file.messages[index]);
                // Comes after the line above, which still reads the sender from the file's
                // location.
                KeepBadDocument(file.location, context_.badDocuments);
                // Emptied so that WriteReportByReport finds nothing to write for a file that has
                // been set aside.
                file.messages.clear();
                file.queued.clear();
                return;
            }
            // Whatever a report's checks find drops that report alone; its
            // neighbours in the archive go on.
            std::string line = files_->DescribeRecordFailure();
            if (line.empty())
                line = "Chunk of compressed file in buffer could not be taken; discarding chunk.  (" +
                       DescribeCurrentException() + ")";
            // The counter rises before it is compared, so each refusal counts while three are
            // named: five refused reports give three lines here and "5 of its" in the summary.
            if (++refused <= kNamedRefusals) LogStream("critical") << line << NameReport(file.messages[index]);
        }
    }
    // One refused report is enough to keep the whole archive as a bad document. The rows of its
    // accepted reports stay in rows_ and are written with the pass.
    if (refused != 0) {
        const std::string sender = ReadReportSender(file.location);
        LogStream("critical") << "Encountered at least one error while processing archive file "
                              << file.location.GetSystemPath()
                              << " in buffer; the archive was processed, but at least one part of it was discarded: "
                              << refused << " of its " << file.messages.size() << " reports were refused"
                              << (refused > kNamedRefusals
                                      ? " (the first " + std::to_string(kNamedRefusals) + " named above)"
                                      : std::string())
                              << "; from " << (sender.empty() ? std::string("a sender unknown") : sender) << ".";
        KeepBadDocument(file.location, context_.badDocuments);
    }
    // A pass of one file keeps them: should the database refuse the file's
    // rows, they are written again one report at a time.
    if (context_.isolateFile) return;
    // The rows are queued: the parsed messages are not needed any more.
    file.messages.clear();
    // clear() alone would keep the vector's memory; this asks for it back, as many files may be
    // held until the pass ends.
    file.messages.shrink_to_fit();
}

// Writes the isolated file's reports again, one by one, in a single transaction. It starts from
// the numbers and the empty rows the pass began with, so each report is judged by the acceptor
// afresh. It depends on CheckFile having kept the messages and the queued flags, which it does in
// an isolating pass.
void FillPass::WriteReportByReport(const ReportNumberMap& numbersBefore) {
    constexpr std::size_t kNamedRefusals = 3;
    *context_.reportNumbers = numbersBefore;
    rows_ = PassRows{};
    acceptedMessages_ = 0;
    SQLHDBC connection = context_.connection;
    ODBCTransaction transaction(connection);
    ExecuteSQLStatement(connection, "SET LOCAL synchronous_commit TO on");
    for (ParsedReportFile& file : files_->GetFiles()) {
        std::size_t written = 0;
        std::size_t refused = 0;
        for (std::size_t index = 0; index < file.messages.size() && index < file.queued.size(); ++index) {
            if (!file.queued[index]) continue;  // refused by the checks, its line written
            ResultsMessage& message = file.messages[index];
            // Taken here as well, because the mark inside HandleParsedMessage is gone once that
            // call returns. The database may refuse the report after it was accepted, and its
            // number then has to go back too.
            const MessageMark mark = Mark(message.ComputerID);
            const std::uint32_t acceptedBefore = acceptedMessages_;
            try {
                HandleParsedMessage(message);
            } catch (...) {
                if (IsDatabaseFailure()) throw;
                continue;  // it passed before; it leaves nothing now either
            }
            // Not taken now: a report refused before it left its computer a
            // gap, and the computer is asked to send again.
            if (acceptedMessages_ == acceptedBefore) continue;
            // Each report's rows in a savepoint of the one transaction: a
            // report the database refuses is undone alone.
            ExecuteSQLStatement(connection, "SAVEPOINT fill_report");
            try {
                WriteRows(connection, rows_);
                ExecuteSQLStatement(connection, "RELEASE SAVEPOINT fill_report");
                ++written;
            } catch (...) {
                // Anything but a refusal of the rows gives up the whole transaction and leaves
                // this function.
                if (!IsContentRefusal()) throw;
                if (++refused <= kNamedRefusals) {
                    LogStream("critical")
                        << "The database refused report " << message.ReportSequenceRangeEnd << " of computer "
                        << message.ComputerID << " in report file " << file.location.GetSystemPath()
                        << "; setting that report aside: " << DescribeCurrentException();
                }
                // After an error PostgreSQL refuses every further statement of the transaction
                // until it is rolled back to a savepoint, so this must run before the next report
                // is written. The savepoint itself remains, and the next one of the same name
                // hides it.
                ExecuteSQLStatement(connection, "ROLLBACK TO SAVEPOINT fill_report");
                // This matters for the report number: left in place, it would claim a report that
                // the database does not hold.
                RollBackTo(mark);
                // Takes back the one that HandleParsedMessage added, so that the closing
                // performance line counts written reports.
                --acceptedMessages_;
            }
            // WriteRows writes all that rows_ holds. It must be empty before the next report, or
            // this one's rows would be written twice or refused again.
            rows_ = PassRows{};
        }
        if (refused == 0) continue;
        const std::string sender = ReadReportSender(file.location);
        LogStream("critical") << "The database refused " << refused << " of the reports of report file "
                              << file.location.GetSystemPath()
                              << (refused > kNamedRefusals
                                      ? " (the first " + std::to_string(kNamedRefusals) + " named above)"
                                      : std::string())
                              << "; keeping it as a bad document: " << written << " of its " << file.messages.size()
                              << " reports went in; from "
                              << (sender.empty() ? std::string("a sender unknown") : sender) << ".";
        KeepBadDocument(file.location, context_.badDocuments);
    }
    // None of the file's rows are in the database before this. If the commit itself refuses the
    // content, Run catches it and sets the whole file aside.
    transaction.Commit();
}

// Tells a refusal of the rows, which the same rows would meet again, from trouble with the
// database or the connection. To be called inside a catch block. A duplicate key (23505) counts as
// a refusal; a deadlock (40P01) or a full disk (53100) does not. The connection error has to be
// caught first, as handlers are tried in order.
bool IsContentRefusal() {
    try {
        throw;
    } catch (const DatabaseConnectionError&) {
        return false;
    } catch (const ODBCException& error) {
        // SQLSTATE classes 22 (data exception), 23 (integrity constraint) and
        // P0 (raised by a routine) depend on the rows; the others on the
        // database or the connection.
        const std::string& state = error.GetSQLState();
        // The length test keeps an empty or cut-off state from being matched by its first two
        // characters.
        return state.size() == 5 &&
               (state.compare(0, 2, "22") == 0 || state.compare(0, 2, "23") == 0 || state.compare(0, 2, "P0") == 0);
    } catch (...) {
        return false;
    }
}

// The look-up that FindSectionSiteID calls when ProcessSiteSection passes it this object. It reads
// siteURLs_, so LoadCaches must have run before any section is processed.
std::optional<std::int32_t> FillPass::FindSiteIDByURL(const std::string& url) const {
    const auto found = siteURLs_.find(url);
    if (found == siteURLs_.end()) return std::nullopt;
    return found->second.SiteID;
}

// Site URLs and user IDs belong to this pass. The other maps live in the shared state, each with
// the row version up to which it was loaded, and so carry over from pass to pass.
void FillPass::LoadCaches() {
    const SQLHDBC connection = context_.connection;
    FillPassState& state = *context_.state;
    LoadSiteURLMap(connection, siteURLs_);
    LoadUserIDs(connection, userIDs_);
    GetActionSitePropertyMappings(connection, state.actionSiteProperties, state.actionSitePropertiesVersion);
    LoadStatisticalProperties(connection, state.statisticalProperties, state.statisticalPropertiesVersion);
    GetSelectedGroupActions(connection, state.selectedGroupActions, state.selectedGroupActionsVersion);
    LoadActionSiteActions(connection, state.actionSiteActions, state.actionSiteActionsVersion);
    // The action site's ID must be known before sections are processed: the Patchel rule and the
    // retrieved properties both compare with it.
    for (const auto& [url, entry] : siteURLs_) {
        if (EqualsIgnoringCase(ConstData(entry.Sitename), ConstData("ActionSite"))) actionSiteID_ = entry.SiteID;
    }
    // Set last: when one of the loads throws, the caches still count as not loaded.
    cachesLoaded_ = true;
}

namespace {

template <typename Map, typename Key>
std::optional<typename Map::mapped_type> Entry(const Map& map, const Key& key) {
    // An absent key gives an empty optional, so that "had no entry" stays distinct from "had the
    // value 0".
    const auto found = map.find(key);
    if (found == map.end()) return std::nullopt;
    return found->second;
}

template <typename Map, typename Key, typename Value>
void RestoreEntry(Map& map, const Key& key, const std::optional<Value>& value) {
    // A key that had no entry is erased again. Leaving a default value would turn an unknown
    // computer into one with report number 0.
    if (value)
        map[key] = *value;
    else
        map.erase(key);
}

}  // namespace

// Remembers the lengths of the row lists, not their contents, and one computer's entries in the
// maps. This is enough as long as a message appends to the lists and touches the maps under its
// own computer ID. A new list or map in PassRows needs its line here and in RollBackTo.
FillPass::MessageMark FillPass::Mark(std::uint32_t computerID) const {
    MessageMark mark;
    mark.longProperties = rows_.longProperties.size();
    mark.shortProperties = rows_.shortProperties.size();
    mark.propertyTexts = rows_.propertyTexts.size();
    mark.patchelResults = rows_.patchelResults.size();
    mark.actionResults = rows_.actionResults.size();
    mark.nonRelevantActionResults = rows_.nonRelevantActionResults.size();
    mark.relayStatuses = rows_.relayStatuses.size();
    mark.sampledStatistics = rows_.sampledStatistics.size();
    mark.sampleExtensions = rows_.sampleExtensions.size();
    mark.nonSampledStatistics = rows_.nonSampledStatistics.size();
    mark.computerID = computerID;
    mark.reportNumber = Entry(*context_.reportNumbers, computerID);
    mark.reportTime = Entry(rows_.reportTimes, computerID);
    mark.fullRefresh = Entry(rows_.fullRefreshes, computerID);
    mark.administrators = Entry(rows_.administrators, static_cast<std::int32_t>(computerID));
    return mark;
}

// Cuts each list back to its marked length, so nothing may have shortened or replaced the lists
// since the mark. The property texts are cut along with the property rows, whose offsets point
// into them: with 10 short rows and 400 bytes marked, a report that added 2 rows and 30 bytes
// leaves 10 and 400 again.
void FillPass::RollBackTo(const MessageMark& mark) {
    rows_.longProperties.resize(mark.longProperties);
    rows_.shortProperties.resize(mark.shortProperties);
    rows_.propertyTexts.resize(mark.propertyTexts);
    rows_.patchelResults.resize(mark.patchelResults);
    rows_.actionResults.resize(mark.actionResults);
    rows_.nonRelevantActionResults.resize(mark.nonRelevantActionResults);
    rows_.relayStatuses.resize(mark.relayStatuses);
    rows_.sampledStatistics.resize(mark.sampledStatistics);
    rows_.sampleExtensions.resize(mark.sampleExtensions);
    rows_.nonSampledStatistics.resize(mark.nonSampledStatistics);
    RestoreEntry(*context_.reportNumbers, mark.computerID, mark.reportNumber);
    RestoreEntry(rows_.reportTimes, mark.computerID, mark.reportTime);
    RestoreEntry(rows_.fullRefreshes, mark.computerID, mark.fullRefresh);
    RestoreEntry(rows_.administrators, static_cast<std::int32_t>(mark.computerID), mark.administrators);
}

void FillPass::HandleParsedMessage(ResultsMessage& message) {
    // A report is all or nothing: when it fails after it was taken, its rows
    // and its report number go again, so that the computer's next report
    // finds the gap and the computer is asked to send it again.
    const MessageMark mark = Mark(message.ComputerID);
    // The mark has to be taken before this call, which moves the computer's report number. A
    // declined report is a normal outcome: no rows are queued, and the callers learn of it from
    // acceptedMessages_ standing still.
    if (!acceptor_.AcceptReport(message)) return;
    try {
        if (!cachesLoaded_) LoadCaches();
        // One entry per computer, overwritten by its later reports. The map thereby lists the
        // computers of the pass, which WriteRows, Count and WriteAndCommit all rely on, even for a
        // report that queues no other rows.
        rows_.reportTimes[message.ComputerID] = GetCurrentInstant();
        // A range that starts at 0 marks a full refresh. The name comes from a field of the
        // message, not from a section, and is queued as if it had been reported as the reserved
        // property.
        if (message.ReportSequenceRangeStart == 0) {
            RecordFullRefresh(rows_.fullRefreshes, message);
            if (!message.ComputerName.empty()) {
                QueuePropertyResult(computerName_, {message.ComputerName}, false, false, message);
            }
        }
        for (const SiteSection& section : message.Sections) ProcessSiteSection(section, message);
    } catch (...) {
        RollBackTo(mark);
        throw;
    }
    // Counted once all sections are queued. CheckFile and WriteReportByReport compare the count
    // before and after to see whether the report was taken.
    ++acceptedMessages_;
}

// Queues the rows of one section according to its kind. A section whose URL is unknown is skipped,
// and the rest of the report still counts.
void FillPass::ProcessSiteSection(const SiteSection& section, const ResultsMessage& message) {
    const std::optional<std::int32_t> siteID = FindSectionSiteID(*this, section);
    if (!siteID) return;
    switch (section.Kind) {
        case SectionKind::PatchelResults: {
            if (!TakesPatchelEntries(message.Version, *siteID, actionSiteID_)) return;
            if (section.PatchelEntries.empty()) return;
            const TIMESTAMP_STRUCT reportTime = StoredTimeStamp(message.Date, "date");
            for (const PatchelEntry& entry : section.PatchelEntries)
                QueuePatchelResult(entry, *siteID, reportTime, message);
            return;
        }
        case SectionKind::ActionResults:
            // Action rows are stored without a site ID, yet the section's URL must be known for
            // them to get this far.
            for (const ResultRow& row : section.Rows) QueueActionResult(row, message);
            return;
        case SectionKind::RetrievedProperties: {
            std::int32_t rowSiteID = *siteID;
            if (section.PatchelContext == 0) rowSiteID = PropertySectionSiteID(*siteID, actionSiteID_);
            const FillPassState& state = *context_.state;
            for (const ResultRow& row : section.Rows) {
                RetrievedPropertyID property;
                const std::int32_t rowID = StoredInteger(row.ID, "property id");
                // With a PatchelContext the row names a property of that analysis in the section's
                // site. Without one, its ID is looked up among the action site's activated
                // analyses and may stand for a property of another site. An ID not found there is
                // the action site's own: ID 42 with action site 1 becomes (1, 42, 1).
                if (section.PatchelContext != 0) {
                    property = {rowSiteID, StoredInteger(section.PatchelContext, "analysis id"), rowID};
                } else {
                    const auto found = state.actionSiteProperties.find(rowID);
                    property = found != state.actionSiteProperties.end() ? found->second
                                                                         : RetrievedPropertyID{actionSiteID_, rowID, 1};
                }
                // An unchanged row brings no new value, so the stored result is left alone. It can
                // still extend a statistic below.
                if (!row.IsUnchanged) QueuePropertyResult(property, row.Values, row.IsFailure, row.IsPlural, message);
                // A statistic needs the setting, message version 4 and a property known as
                // statistical. The set is keyed by site, analysis and property together, so the
                // property has to be resolved first.
                if (settings_.KeepStatistics && message.Version == 4 && state.statisticalProperties.count(property)) {
                    if (row.IsUnchanged) {
                        QueueUnchangedStatistic(row, property, message);
                    } else {
                        QueueStatistic(row, property, message);
                    }
                }
            }
            return;
        }
        case SectionKind::Unknown: return;
    }
}

void FillPass::QueuePatchelResult(const PatchelEntry& entry, std::int32_t siteID, const TIMESTAMP_STRUCT& reportTime,
                                  const ResultsMessage& message) {
    const std::int32_t patchelID = StoredInteger(entry.PatchelID, "Patchel id");
    // An ID that belongs to one of the site's actions is not stored as a Patchel result. The set
    // holds pairs of site and ID, so the same ID in another site is still taken.
    if (context_.state->actionSiteActions.count({siteID, patchelID})) return;
    ReportedPatchelResultRow row;
    row.SiteID = siteID;
    row.PatchelID = patchelID;
    row.ComputerID = static_cast<std::int32_t>(message.ComputerID);
    // Entries with other statuses are queued as well, with 0, so that the database learns they are
    // not relevant.
    row.IsRelevant = (entry.Status == 0 || entry.Status == 2) ? 1 : 0;
    row.ReportTime = reportTime;
    row.ReportNumber = ReportNumberForDatabase(message.ReportSequenceRangeEnd);
    rows_.patchelResults.push_back(row);
}

void FillPass::QueueActionResult(const ResultRow& row, const ResultsMessage& message) {
    // Such rows leave before their values are read, so nothing in them can make the report fail.
    if (IsIgnoredActionRow(row.ID)) return;
    // A row without values is read as empty text, because front() of an empty vector is undefined.
    const ReportedActionStatus status(row.Values.empty() ? std::string_view() : std::string_view(row.Values.front()),
                                      row.IsFailure);
    const int state = status.ComputeState();
    // The conversions stand ahead of the branch, so both kinds of row meet the same limits.
    const std::int32_t actionID = StoredInteger(row.ID, "action id");
    const TIMESTAMP_STRUCT startTime = StoredTimeStamp(status.StartTime, "action start time");
    const TIMESTAMP_STRUCT endTime = StoredTimeStamp(status.EndTime, "action end time");
    const std::int16_t tryCount = StoredSmallInteger(status.Fac, "action try count");
    const std::int16_t retryCount = StoredSmallInteger(status.Ac, "action retry count");
    // State 0 of an action in selectedGroupActions goes to a list whose rows carry no state. State
    // 0 of any other action, and all other states, go to the ordinary list with the state stored.
    if (state == 0 && context_.state->selectedGroupActions.count(actionID)) {
        NonRelevantActionResultRow result;
        result.ComputerID = static_cast<std::int32_t>(message.ComputerID);
        result.ActionID = actionID;
        result.StartTime = startTime;
        result.EndTime = endTime;
        result.TryCount = tryCount;
        result.RetryCount = retryCount;
        result.LineNumber = static_cast<std::int16_t>(status.Line);
        result.ReportNumber = ReportNumberForDatabase(message.ReportSequenceRangeEnd);
        rows_.nonRelevantActionResults.push_back(result);
        return;
    }
    ReportedActionResultRow result;
    result.ComputerID = static_cast<std::int32_t>(message.ComputerID);
    result.ActionID = actionID;
    result.StartTime = startTime;
    result.EndTime = endTime;
    result.TryCount = tryCount;
    result.RetryCount = retryCount;
    result.LineNumber = static_cast<std::int16_t>(status.Line);
    result.State = static_cast<std::int16_t>(state);
    result.ReportNumber = ReportNumberForDatabase(message.ReportSequenceRangeEnd);
    rows_.actionResults.push_back(result);
}

// Appends the values' text to one string shared by all property rows and queues its offset and
// length, which saves a string per row. Offsets are used because the shared string moves in memory
// as it grows, which would leave views into it dangling.
void FillPass::QueuePropertyResult(const RetrievedPropertyID& property, const std::vector<std::string>& values,
                                   bool isFailure, bool isPlural, const ResultsMessage& message) {
    const std::string text = BuildResultsText(values);
    PropertyResultCommon common;
    common.SiteID = property.SiteID;
    common.AnalysisID = property.AnalysisID;
    common.PropertyID = property.PropertyID;
    common.ComputerID = static_cast<std::int32_t>(message.ComputerID);
    common.IsFailure = isFailure ? 1 : 0;
    common.IsPlural = isPlural ? 1 : 0;
    common.ResultsCount = static_cast<std::int32_t>(values.size());
    common.ReportNumber = ReportNumberForDatabase(message.ReportSequenceRangeEnd);
    QueuedPropertyResult queued;
    queued.Common = common;
    // Taken before the text is appended: with 400 bytes already there, a text of 12 bytes gets
    // offset 400 and length 12.
    queued.TextOffset = rows_.propertyTexts.size();
    queued.TextLength = text.size();
    // The list is chosen next by the length of the text. One of exactly kTextCapacity bytes
    // already goes to the long rows, as the comparison is strict.
    rows_.propertyTexts += text;
    (text.size() < ShortPropertyResultRow::kTextCapacity ? rows_.shortProperties : rows_.longProperties)
        .push_back(queued);
    const auto computerID = static_cast<std::int32_t>(message.ComputerID);
    // The reserved properties are stored like any other above, and in addition feed the
    // administrators map or the relay list.
    if (property == clientAdministrators_) {
        CollectComputerAdministrators(rows_.administrators, userIDs_, computerID, values);
    } else if (property == relayServiceInstalled_) {
        QueueRelayStatus(values, message.ComputerID);
    }
}

// A computer that reports the property twice in a pass gets two entries, in the order of its
// reports.
void FillPass::QueueRelayStatus(const std::vector<std::string>& values, std::uint32_t computerID) {
    rows_.relayStatuses.emplace_back(static_cast<std::int32_t>(computerID), IsRelayServiceValue(values) ? 1 : 0);
}

// The row itself is not needed: an extension consists of the property, the computer and the
// report's date. A date out of range drops the extension and leaves the report as it is.
void FillPass::QueueUnchangedStatistic(const ResultRow&, const RetrievedPropertyID& property,
                                       const ResultsMessage& message) {
    const double time = DateInSeconds(message);
    if (!CheckStatisticsDate(time, message.ComputerID)) return;
    SampleExtension extension;
    SetPropertyFields(extension, property, message);
    extension.time = time;
    rows_.sampleExtensions.push_back(extension);
}

// Handles its own exceptions, unlike the other Queue functions: a statistic that cannot be read is
// logged and dropped, while the property result queued before it and the rest of the report stay.
void FillPass::QueueStatistic(const ResultRow& row, const RetrievedPropertyID& property,
                              const ResultsMessage& message) {
    try {
        // A failed evaluation has no value to parse. It is recorded as a sample with the failure
        // sums, whether or not the row has a descriptor.
        if (row.IsFailure) {
            const double time = DateInSeconds(message);
            if (!CheckStatisticsDate(time, message.ComputerID)) return;
            StatisticalSample sample;
            SetPropertyFields(sample, property, message);
            sample.starting = row.IsStarting ? 1 : 0;
            sample.time = time;
            sample.sums = StatisticalSums::Failure();
            rows_.sampledStatistics.push_back(sample);
            return;
        }
        // The descriptor tells how the values are to be read, so a row without one gives no
        // statistic.
        if (row.Descriptor.empty()) return;
        if (IsTimedDescriptor(row.Descriptor)) {
            QueueNonSampledStatistics(row, property, message);
        } else {
            QueueSampledStatistic(row, property, message);
        }
    } catch (...) {
        LogStream("critical") << "Failed to process statistical result (SiteID:" << property.SiteID
                              << ",AnalysisID:" << property.AnalysisID << ",PropertyID:" << property.PropertyID
                              << ") from computer " << message.ComputerID << ": " << DescribeCurrentException() << ".";
    }
}

// Adds all values of the row into one sample dated by the report. The sums are tested value by
// value, so that the line can name the one at fault, and again for the total, because values that
// fit singly may not fit together.
void FillPass::QueueSampledStatistic(const ResultRow& row, const RetrievedPropertyID& property,
                                     const ResultsMessage& message) {
    StatisticalSums sums = StatisticalSums::Empty();
    for (const std::string& value : row.Values) {
        const StatisticalSums one = StatisticalSums::FromValue(ConvertStatisticalValue(value, row.Descriptor));
        RequireFittingStatistic(one, value);
        sums.Add(one);
    }
    RequireFittingStatistic(sums, "of " + std::to_string(row.Values.size()) + " values together");
    const double time = DateInSeconds(message);
    if (!CheckStatisticsDate(time, message.ComputerID)) return;
    StatisticalSample sample;
    SetPropertyFields(sample, property, message);
    sample.starting = row.IsStarting ? 1 : 0;
    sample.time = time;
    sample.sums = sums;
    rows_.sampledStatistics.push_back(sample);
}

// Gives one record per value, since a timed value carries its own start and end. The report's date
// is not used here.
void FillPass::QueueNonSampledStatistics(const ResultRow& row, const RetrievedPropertyID& property,
                                         const ResultsMessage& message) {
    const std::string type = GetTimedSampleType(row.Descriptor);
    // A value the bins cannot hold drops the row's values with it; a value
    // dated out of range ends the row, the values before it kept.
    std::vector<StatisticalNonSample> records;
    for (const std::string& value : row.Values) {
        const TimedSample sample = ParseTimedSample(value, type);
        // The second check is skipped when the first fails, so a value with both dates out of
        // range writes one refusal line.
        if (!CheckStatisticsDate(sample.Start, message.ComputerID) ||
            !CheckStatisticsDate(sample.End, message.ComputerID)) {
            break;
        }
        StatisticalNonSample record;
        SetPropertyFields(record, property, message);
        record.startTime = sample.Start;
        record.endTime = sample.End;
        record.sums = StatisticalSums::FromValue(sample.Value);
        RequireFittingStatistic(record.sums, FormatStatistic(sample.Value));
        records.push_back(record);
    }
    // The records reach rows_ here and not in the loop. QueueStatistic swallows an exception
    // without calling RollBackTo, so records queued earlier would stay behind after a bad value.
    rows_.nonSampledStatistics.insert(rows_.nonSampledStatistics.end(), records.begin(), records.end());
}

// Copies the rows into groups + 1 parts by computer. All rows of a computer land in the same part,
// so one connection writes them in the order they were queued. With 3 groups, computer 10 goes to
// part 1 and computer 12 to part 0; a computer with any statistic goes to part 3 with everything
// it reported. The number of groups must not be 0, as it is a divisor.
std::vector<FillPass::PassRows> FillPass::SplitByComputer(const PassRows& rows, std::size_t groups) {
    std::vector<PassRows> parts(groups + 1);
    // Statistics of different computers add into the same bins of their
    // property. Were they written over two connections, the second would
    // wait for the first's commit, which waits for the second to finish
    // writing: so every computer with statistics goes to one group of their
    // own, the last.
    std::set<std::int64_t> withStatistics;
    for (const auto& sample : rows.sampledStatistics) withStatistics.insert(sample.computerID);
    for (const auto& extension : rows.sampleExtensions) withStatistics.insert(extension.computerID);
    for (const auto& sample : rows.nonSampledStatistics) withStatistics.insert(sample.computerID);
    const auto part = [&](std::int64_t computerID) -> PassRows& {
        if (withStatistics.count(computerID)) return parts[groups];
        // The unsigned cast keeps the remainder from being negative, which would be no valid
        // index.
        return parts[static_cast<std::size_t>(static_cast<std::uint32_t>(computerID)) % groups];
    };
    const auto splitProperties = [&](const std::vector<QueuedPropertyResult>& queued, bool longTexts) {
        for (const QueuedPropertyResult& result : queued) {
            PassRows& target = part(result.Common.ComputerID);
            QueuedPropertyResult moved = result;
            // The offset counts from the start of the target's own string, so it is set anew while
            // the length stays. A text at offset 400 of the pass gets offset 0 in a part that has
            // no text yet.
            moved.TextOffset = target.propertyTexts.size();
            target.propertyTexts.append(rows.propertyTexts, result.TextOffset, result.TextLength);
            (longTexts ? target.longProperties : target.shortProperties).push_back(moved);
        }
    };
    splitProperties(rows.longProperties, true);
    splitProperties(rows.shortProperties, false);
    for (const auto& row : rows.patchelResults) part(row.ComputerID).patchelResults.push_back(row);
    for (const auto& row : rows.actionResults) part(row.ComputerID).actionResults.push_back(row);
    for (const auto& row : rows.nonRelevantActionResults) part(row.ComputerID).nonRelevantActionResults.push_back(row);
    for (const auto& [computer, end] : rows.fullRefreshes) part(computer).fullRefreshes.emplace(computer, end);
    for (const auto& [computer, time] : rows.reportTimes) part(computer).reportTimes.emplace(computer, time);
    for (const auto& [computer, users] : rows.administrators) part(computer).administrators.emplace(computer, users);
    for (const auto& status : rows.relayStatuses) part(status.first).relayStatuses.push_back(status);
    for (const auto& sample : rows.sampledStatistics) part(sample.computerID).sampledStatistics.push_back(sample);
    for (const auto& extension : rows.sampleExtensions)
        part(extension.computerID).sampleExtensions.push_back(extension);
    for (const auto& sample : rows.nonSampledStatistics) part(sample.computerID).nonSampledStatistics.push_back(sample);
    return parts;
}

namespace {

// A pass whose rows were written over several connections committed on some
// and not on others (a connection lost between the commits): the report
// numbers it held are no longer the database's, so the connected run must
// end and start afresh, reading them again.
class PassPartlyCommitted : public ExceptionPL {
public:
    PassPartlyCommitted() : ExceptionPL("A fill pass committed on some of its connections only.") {}
};

}  // namespace

namespace {

// The open transaction of one group of a pass, on an ODBC connection or on a
// COPY session.
struct GroupTransaction {
    // At most one of the two is set: copy for a group on a session, odbc for the group with
    // statistics, and neither for a group without rows.
    std::unique_ptr<ODBCTransaction> odbc;
    std::unique_ptr<PostgreSQLTransaction> copy;

    // Tells the groups that had something to write from those that were skipped; it stays true
    // after Commit.
    bool IsOpen() const { return odbc || copy; }
    void Commit() {
        if (odbc) odbc->Commit();
        if (copy) copy->Commit();
    }
};

}  // namespace

// Returns normally only when all rows are committed. An isolating pass, or one without COPY
// sessions, uses a single transaction on the ODBC connection. Otherwise the rows are split,
// written by several threads and committed one group after another.
void FillPass::WriteAndCommit() {
    const bool throughCopy = !context_.isolateFile && !context_.copySessions.empty();
    const auto begin = [](SQLHDBC connection) {
        auto transaction = std::make_unique<ODBCTransaction>(connection);
        // The report files go once this commits, so the commit must reach
        // the disk before it returns, whatever the server's own default.
        ExecuteSQLStatement(connection, "SET LOCAL synchronous_commit TO on");
        return transaction;
    };
    if (!throughCopy) {
        const std::unique_ptr<ODBCTransaction> transaction = begin(context_.connection);
        WriteRows(context_.connection, rows_);
        transaction->Commit();
        return;
    }

    // Every group writes its rows in a transaction of its own, all at once;
    // the commits come only when every group has written, so that a refused
    // row rolls the whole pass back, as on one connection. The groups are
    // the sessions', and the computers with statistics are one more group on
    // the ODBC connection.
    const std::size_t groups =
        std::max<std::size_t>(1, std::min(context_.copySessions.size(), rows_.reportTimes.size()));
    // With 4 sessions and 2 computers there are 2 groups and so 3 parts, and two sessions stay
    // idle. A pass without computers still gets 1 group, which keeps the division in
    // SplitByComputer valid.
    std::vector<PassRows> parts = SplitByComputer(rows_, groups);
    // Each vector has its full size before the threads start, and each thread touches just the
    // elements of its own group, so no lock is needed. The report-number map is shared by all of
    // them but merely read during the write.
    std::vector<GroupTransaction> transactions(parts.size());
    std::vector<std::exception_ptr> failures(parts.size());
    const auto write = [&](std::size_t group) {
        try {
            const PassRowsCounts counts = Count(parts[group]);
            // An empty group opens no transaction, and the commit loop passes over its slot.
            if (counts.computers == 0 && counts.rows == 0) return;
            if (group < groups) {
                PostgreSQLSession& session = *context_.copySessions[group];
                // Stored in the group's slot, not in a local variable, so that the transaction
                // stays open when this thread ends and the calling thread can commit it.
                transactions[group].copy = std::make_unique<PostgreSQLTransaction>(session);
                BeginCopyMergeTransaction(session);
                WriteRows(session, parts[group]);
            } else {
                transactions[group].odbc = begin(context_.connection);
                WriteRows(context_.connection, parts[group]);
            }
        } catch (...) {
            // An exception that left a thread's function would end the process, so it is carried
            // over to the calling thread.
            failures[group] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t group = 1; group < parts.size(); ++group) threads.emplace_back(write, group);
    // The calling thread writes group 0 itself, which saves one thread; the others run meanwhile.
    write(0);
    // All threads are joined before any failure is looked at, because they work on the local
    // vectors of this function.
    for (std::thread& thread : threads) thread.join();
    // When several groups failed, the first in group order is rethrown, which need not be the
    // first in time.
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);  // every transaction rolls back on its way out
    }
    std::size_t committed = 0;
    for (GroupTransaction& transaction : transactions) {
        if (!transaction.IsOpen()) continue;
        try {
            transaction.Commit();
            ++committed;
        } catch (...) {
            // If the first commit fails, no other group has committed either, and the error goes
            // on as it is, so that Run can judge its kind. After one success the pass can no
            // longer be undone as a whole: of three groups with the second failing, the first
            // stays, the third rolls back, and PassPartlyCommitted reports it.
            if (committed == 0) throw;
            LogStream("critical") << "Encountered error while committing a fill pass: " << DescribeCurrentException();
            throw PassPartlyCommitted();
        }
    }
}

// The computers are counted apart from the rows, since a report without any result still has its
// number and time to be written. Full refreshes and administrators count one per computer.
FillPass::PassRowsCounts FillPass::Count(const PassRows& rows) {
    PassRowsCounts counts;
    counts.computers = rows.reportTimes.size();
    counts.rows = rows.longProperties.size() + rows.shortProperties.size() + rows.patchelResults.size() +
                  rows.actionResults.size() + rows.nonRelevantActionResults.size() + rows.fullRefreshes.size() +
                  rows.administrators.size() + rows.relayStatuses.size() + rows.sampledStatistics.size() +
                  rows.sampleExtensions.size() + rows.nonSampledStatistics.size();
    return counts;
}

// One body serves both kinds of connection, the overloads being chosen by Target. It neither
// begins nor commits: the caller must hold an open transaction. label names the kind being written
// and has to be set before each step, as both the performance line and the error line use it.
template <typename Target>
void FillPass::WriteRows(Target& connection, PassRows& rows) {
    constexpr bool kODBC = std::is_same_v<Target, SQLHDBC>;
    std::string label = "computer sequences";
    Stopwatch stopwatch;
    // Logs the time since the previous kind was finished and restarts the watch, so that each line
    // covers one kind.
    auto finishKind = [&](std::size_t count) {
        LogPerformanceLine({label, static_cast<std::uint32_t>(count), stopwatch.GetElapsed(), "rows"});
        stopwatch.Restart();
    };
    try {
        std::vector<ReportedComputerRow> computers;
        computers.reserve(rows.reportTimes.size());
        for (const auto& [computerID, time] : rows.reportTimes) {
            ReportedComputerRow row;
            row.ComputerID = static_cast<std::int32_t>(computerID);
            row.LastReportTime = UTCTimeStamp(time);
            // Read from the shared map, so the row gets the highest number accepted for the
            // computer up to now, not that of its first report in the pass. A computer without an
            // entry gets 0.
            const auto number = context_.reportNumbers->find(computerID);
            row.ReportNumber = ReportNumberForDatabase(number != context_.reportNumbers->end() ? number->second : 0);
            computers.push_back(row);
        }
        stopwatch.Start();
        UpdateComputers(connection, computers);
        finishKind(computers.size());

        label = "computer relay statuses";
        UpdateRelayFlags(connection, rows.relayStatuses);
        finishKind(rows.relayStatuses.size());

        label = "Patchel results";
        // Taken before the flush, which removes superseded entries from the list; the line thus
        // counts the results as they were queued.
        const std::size_t patchelCount = rows.patchelResults.size();
        FlushPatchelResults(connection, rows);
        finishKind(patchelCount);

        label = "computer administrators";
        UpdateComputerAdministrators(connection, rows.administrators);
        finishKind(rows.administrators.size());

        label = "long property results";
        WritePropertyResults(connection, rows, true);
        finishKind(rows.longProperties.size());

        label = "short property results";
        WritePropertyResults(connection, rows, false);
        finishKind(rows.shortProperties.size());

        // Statistics are written over ODBC alone. SplitByComputer puts every computer that has
        // some into the ODBC group, so the exception in the other branch would mean that the split
        // and this function no longer agree.
        if constexpr (kODBC) {
            label = "unchanged statistics";
            ExtendStatisticalSamples(connection, rows.sampleExtensions);
            finishKind(rows.sampleExtensions.size());

            label = "sampled statistics";
            AddStatisticalSamples(connection, rows.sampledStatistics);
            finishKind(rows.sampledStatistics.size());

            label = "non-sampled statistics";
            AddStatisticalNonSamples(connection, rows.nonSampledStatistics);
            finishKind(rows.nonSampledStatistics.size());
        } else if (!rows.sampleExtensions.empty() || !rows.sampledStatistics.empty() ||
                   !rows.nonSampledStatistics.empty()) {
            throw ExceptionPL("Statistics cannot be written over a COPY session.");
        }

        label = "action results";
        WriteActionResults(connection, rows.actionResults);
        finishKind(rows.actionResults.size());

        label = "non relevant action results";
        WriteNonRelevantActionResults(connection, rows.nonRelevantActionResults);
        finishKind(rows.nonRelevantActionResults.size());
    } catch (...) {
        // The transaction rolls back and the report files stay: nothing is lost.
        LogStream("critical") << "Encountered error during " << label << " update: " << DescribeCurrentException();
        throw;
    }
}

// Passes views into rows.propertyTexts instead of copies, so rows must stay unchanged until the
// call returns. The leading :: in that call picks the free function over these members of the same
// name.
void FillPass::WritePropertyResults(PostgreSQLSession& session, const PassRows& rows, bool longTexts) {
    const std::vector<QueuedPropertyResult>& queued = longTexts ? rows.longProperties : rows.shortProperties;
    const std::string_view texts(rows.propertyTexts);
    std::vector<PropertyResultText> list;
    list.reserve(queued.size());
    for (const QueuedPropertyResult& result : queued) {
        list.push_back(PropertyResultText{result.Common, texts.substr(result.TextOffset, result.TextLength)});
    }
    ::WritePropertyResults(session, list);
}

void FillPass::WritePropertyResults(SQLHDBC connection, const PassRows& rows, bool longTexts) {
    // Slices in list order: a key that repeats lands in a later slice or a
    // later round of the same one, so the last row of a key still wins.
    constexpr std::size_t kSlice = 4096;
    const std::vector<QueuedPropertyResult>& queued = longTexts ? rows.longProperties : rows.shortProperties;
    const std::string_view texts(rows.propertyTexts);
    for (std::size_t start = 0; start < queued.size(); start += kSlice) {
        // 10000 rows give the slices 0 to 4095, 4096 to 8191 and 8192 to 9999; the minimum ends
        // the last one.
        const std::size_t end = std::min(queued.size(), start + kSlice);
        if (longTexts) {
            std::vector<LongPropertyResultRow> slice;
            slice.reserve(end - start);
            for (std::size_t i = start; i < end; ++i)
                slice.push_back(LongPropertyResultRow{
                    queued[i].Common, std::string(texts.substr(queued[i].TextOffset, queued[i].TextLength))});
            WriteLongPropertyResults(connection, slice);
        } else {
            // Short rows are made up front and filled in place through SetResultText, while a long
            // row is given a string of its own. An index into the slice therefore counts from
            // start.
            std::vector<ShortPropertyResultRow> slice(end - start);
            for (std::size_t i = start; i < end; ++i) {
                slice[i - start].Common = queued[i].Common;
                SetResultText(slice[i - start], texts.substr(queued[i].TextOffset, queued[i].TextLength));
            }
            WriteShortPropertyResults(connection, slice);
        }
    }
}

// Writes the Patchel results and then resets the stale ones of computers that sent a full refresh.
// The order matters: superseded entries go first, and the row-version counter is read right before
// and right after the write, so that the two values enclose the rows written here when the reset
// is made.
template <typename Target>
void FillPass::FlushPatchelResults(Target& connection, PassRows& rows) {
    if (rows.patchelResults.empty()) return;
    DropSupersededPatchelResults(rows.patchelResults, rows.fullRefreshes);
    // The raw counter, not the committed mark: the mark stays below other
    // sessions' open transactions and would miss earlier relevant rows.
    const std::int64_t before = ReadRowVersionCounter(connection);
    // A computer that had no Patchel result before this pass has no stale
    // one to reset: its first full refresh needs no reset statement.
    std::set<std::int32_t> withoutEarlierRows;
    if constexpr (std::is_same_v<Target, SQLHDBC>)
        WritePatchelResults(connection, rows.patchelResults);
    else
        withoutEarlierRows = WritePatchelResults(connection, rows.patchelResults);
    const std::int64_t after = ReadRowVersionCounter(connection);
    if (settings_.ResetStalePatchelResults && !rows.fullRefreshes.empty()) {
        std::set<std::int32_t> computers;
        for (const auto& [computerID, rangeEnd] : rows.fullRefreshes) {
            const auto id = static_cast<std::int32_t>(computerID);
            if (withoutEarlierRows.count(id) == 0) computers.insert(id);
        }
        // All refreshed computers are new to the table, so there is nothing to reset.
        if (computers.empty()) return;
        std::vector<FalsedPatchelResult> falsed;
        // falsed collects the results that were reset, which are then logged.
        UpdateStalePatchelResults(connection, computers, before, after, falsed);
        LogFalsedPatchelResults(falsed);
    }
}
