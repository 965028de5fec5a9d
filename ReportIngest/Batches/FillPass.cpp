#include "ReportIngest/Batches/FillPass.h"

#include <algorithm>

#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTimeStamp.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Queries/Statistics/StatisticalSums.h"
#include "ReportIngest/Acceptance/StatisticsDate.h"
#include "ReportIngest/Batches/PerformanceCount.h"
#include "ReportIngest/Batches/ResultTexts.h"
#include "ReportIngest/Message/ReportNumbers.h"
#include "ReportIngest/Message/ReportedActionStatus.h"
#include "ReportIngest/Message/ResultsMessageErrors.h"
#include "ReportIngest/Message/StatisticalSamples.h"
#include "ReportIngest/Queries/OperatorRecords.h"
#include "ReportIngest/Queries/RowVersionCounter.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/Stopwatch.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/Time/ZonedTime.h"

namespace {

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
    scan.maximumMessageSize = context.settings->MaximumMessageSize;
    scan.maximumMessageGroupBytes = context.settings->MaximumMessageGroupBytes;
    scan.maximumFiles = context.isolateFile ? 1 : 0;
    scan.badDocuments = context.badDocuments;
    return scan;
}

TIMESTAMP_STRUCT UTCTimeStamp(Instant instant) { return ConvertToSQLTimeStamp(ZonedTime::FromInstant(instant, 0)); }

double DateInSeconds(const ResultsMessage& message) {
    return static_cast<double>(message.Date.GetMicroseconds()) / 1000000.0;
}

void SetPropertyFields(StatisticalRecordKey& record, const RetrievedPropertyID& property,
                       const ResultsMessage& message) {
    record.siteID = property.SiteID;
    record.analysisID = property.AnalysisID;
    record.propertyID = property.PropertyID;
    record.computerID = static_cast<std::int32_t>(message.ComputerID);
    record.reportNumber = message.ReportSequenceRangeEnd;
}

}  // namespace

std::string FormatActionSiteEpoch(const ZonedTime& creationTime) {
    const ZonedTime utc = ZonedTime::FromInstant(Instant::FromZonedTime(creationTime), 0);
    char day[3] = {static_cast<char>('0' + utc.day / 10), static_cast<char>('0' + utc.day % 10), 0};
    std::string year = std::to_string(utc.year);
    while (year.size() < 4) year.insert(year.begin(), '0');
    return std::string(day) + " " + MonthName(utc.month) + " " + year + " " + FormatTimeOfDay(utc.GetTimeOfDay());
}

FillPass::FillPass(FillPassContext context)
    : context_(std::move(context)),
      settings_(*context_.settings),
      clientAdministrators_(FindReserved(*context_.reservedAnalyses, "Client Administrators")),
      relayServiceInstalled_(FindReserved(*context_.reservedAnalyses, "VNT Relay Service Installed")),
      computerName_(FindReserved(*context_.reservedAnalyses, "Computer Name")),
      acceptor_(*context_.reportNumbers, context_.expectedEpoch, context_.serverURL, *context_.resendQueue,
                settings_.IgnoreSequenceNumbers),
      scan_(ScanSettings(context_), *this, context_.stopFlag) {}

FillPass::~FillPass() = default;

void FillPass::Run() {
    Stopwatch stopwatch;
    stopwatch.Start();
    cachesLoaded_ = false;
    acceptedMessages_ = 0;
    // The map moves with every accepted message; a pass that does not commit
    // must leave it as the database has it.
    const ReportNumberMap numbersBefore = *context_.reportNumbers;
    try {
        scan_.ScanBufferDirectory();
    } catch (...) {
        *context_.reportNumbers = numbersBefore;
        throw;
    }
    if (context_.stopFlag && context_.stopFlag->load()) {
        // Nothing queued is written and nothing is deleted: the next run
        // reads the same files again.
        *context_.reportNumbers = numbersBefore;
        return;
    }
    try {
        ODBCTransaction transaction(context_.connection);
        // The report files go once this commits, so the commit must reach
        // the disk before it returns, whatever the server's own default.
        ExecuteSQLStatement(context_.connection, "SET LOCAL synchronous_commit TO on");
        WriteBatches();
        transaction.Commit();
    } catch (...) {
        *context_.reportNumbers = numbersBefore;
        failedOnContent_ = IsContentRefusal();
        if (!context_.isolateFile || !failedOnContent_) throw;
        for (const FileLocation& file : scan_.GetFinishedFiles()) {
            LogStream("critical") << "The database refused the results of report file " << file.GetSystemPath()
                                  << "; keeping it as a bad document: " << DescribeCurrentException();
        }
        deletedFiles_ = scan_.DiscardFinishedFiles();
        return;
    }
    deletedFiles_ = scan_.DeleteFinishedFiles();
    LogPerformanceLine({"----------- Batch Complete", acceptedMessages_, stopwatch.GetElapsed(), "messages"});
}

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
        return state.size() == 5 &&
               (state.compare(0, 2, "22") == 0 || state.compare(0, 2, "23") == 0 || state.compare(0, 2, "P0") == 0);
    } catch (...) {
        return false;
    }
}

std::string FillPass::DescribeRecordFailure() {
    try {
        throw;
    } catch (const ResultsMessageParseError&) {
        return "Unable to parse chunk of compressed file in buffer; discarding chunk.  (" + DescribeCurrentException() +
               ")";
    } catch (const UndeclaredPluralRowError&) {
        return "Chunk of compressed file in buffer contained an illegal use of plural rows; discarding chunk.  (" +
               DescribeCurrentException() + ")";
    } catch (...) {
        return ReportMessageHandler::DescribeRecordFailure();
    }
}

bool FillPass::IsPassFailure() {
    try {
        throw;
    } catch (const ODBCException&) {
        return true;
    } catch (...) {
        return false;
    }
}

std::optional<std::int32_t> FillPass::FindSiteIDByURL(const std::string& url) const {
    const auto found = siteURLs_.find(url);
    if (found == siteURLs_.end()) return std::nullopt;
    return found->second.SiteID;
}

void FillPass::HandleMessage(DataReader& reader) {
    ResultsMessage message(reader);
    HandleParsedMessage(message);
}

void FillPass::LoadCaches() {
    const SQLHDBC connection = context_.connection;
    FillPassState& state = *context_.state;
    LoadSiteURLMap(connection, siteURLs_);
    LoadUserIDs(connection, userIDs_);
    LoadActionSiteAnalysisProperties(connection, state.actionSiteProperties, state.actionSitePropertiesVersion);
    LoadStatisticalProperties(connection, state.statisticalProperties, state.statisticalPropertiesVersion);
    GetSelectedGroupActions(connection, state.selectedGroupActions, state.selectedGroupActionsVersion);
    LoadActionSiteActions(connection, state.actionSiteActions, state.actionSiteActionsVersion);
    for (const auto& [url, entry] : siteURLs_) {
        if (EqualsIgnoringCase(ConstData(entry.Sitename), ConstData("ActionSite"))) actionSiteID_ = entry.SiteID;
    }
    cachesLoaded_ = true;
}

namespace {

template <typename Map, typename Key>
std::optional<typename Map::mapped_type> Entry(const Map& map, const Key& key) {
    const auto found = map.find(key);
    if (found == map.end()) return std::nullopt;
    return found->second;
}

template <typename Map, typename Key, typename Value>
void RestoreEntry(Map& map, const Key& key, const std::optional<Value>& value) {
    if (value)
        map[key] = *value;
    else
        map.erase(key);
}

}  // namespace

FillPass::MessageMark FillPass::Mark(std::uint32_t computerID) const {
    MessageMark mark;
    mark.longProperties = longProperties_.size();
    mark.shortProperties = shortProperties_.size();
    mark.propertyTexts = propertyTexts_.size();
    mark.patchelResults = patchelResults_.size();
    mark.actionResults = actionResults_.size();
    mark.nonRelevantActionResults = nonRelevantActionResults_.size();
    mark.relayStatuses = relayStatuses_.size();
    mark.sampledStatistics = sampledStatistics_.size();
    mark.sampleExtensions = sampleExtensions_.size();
    mark.nonSampledStatistics = nonSampledStatistics_.size();
    mark.computerID = computerID;
    mark.reportNumber = Entry(*context_.reportNumbers, computerID);
    mark.reportTime = Entry(reportTimes_, computerID);
    mark.fullRefresh = Entry(fullRefreshes_, computerID);
    mark.administrators = Entry(administrators_, static_cast<std::int32_t>(computerID));
    return mark;
}

void FillPass::RollBackTo(const MessageMark& mark) {
    longProperties_.resize(mark.longProperties);
    shortProperties_.resize(mark.shortProperties);
    propertyTexts_.resize(mark.propertyTexts);
    patchelResults_.resize(mark.patchelResults);
    actionResults_.resize(mark.actionResults);
    nonRelevantActionResults_.resize(mark.nonRelevantActionResults);
    relayStatuses_.resize(mark.relayStatuses);
    sampledStatistics_.resize(mark.sampledStatistics);
    sampleExtensions_.resize(mark.sampleExtensions);
    nonSampledStatistics_.resize(mark.nonSampledStatistics);
    RestoreEntry(*context_.reportNumbers, mark.computerID, mark.reportNumber);
    RestoreEntry(reportTimes_, mark.computerID, mark.reportTime);
    RestoreEntry(fullRefreshes_, mark.computerID, mark.fullRefresh);
    RestoreEntry(administrators_, static_cast<std::int32_t>(mark.computerID), mark.administrators);
}

void FillPass::HandleParsedMessage(ResultsMessage& message) {
    // A report is all or nothing: when it fails after it was taken, its rows
    // and its report number go again, so that the computer's next report
    // finds the gap and the computer is asked to send it again.
    const MessageMark mark = Mark(message.ComputerID);
    if (!acceptor_.AcceptReport(message)) return;
    try {
        if (!cachesLoaded_) LoadCaches();
        reportTimes_[message.ComputerID] = GetCurrentInstant();
        if (message.ReportSequenceRangeStart == 0) {
            RecordFullRefresh(fullRefreshes_, message);
            if (!message.ComputerName.empty()) {
                QueuePropertyResult(computerName_, {message.ComputerName}, false, false, message);
            }
        }
        for (const SiteSection& section : message.Sections) ProcessSiteSection(section, message);
    } catch (...) {
        RollBackTo(mark);
        throw;
    }
    ++acceptedMessages_;
}

void FillPass::ProcessSiteSection(const SiteSection& section, const ResultsMessage& message) {
    const std::optional<std::int32_t> siteID = FindSectionSiteID(*this, section);
    if (!siteID) return;
    switch (section.Kind) {
        case SectionKind::PatchelResults:
            if (!TakesPatchelEntries(message.Version, *siteID, actionSiteID_)) return;
            for (const PatchelEntry& entry : section.PatchelEntries) QueuePatchelResult(entry, *siteID, message);
            return;
        case SectionKind::ActionResults:
            for (const ResultRow& row : section.Rows) QueueActionResult(row, message);
            return;
        case SectionKind::RetrievedProperties: {
            std::int32_t rowSiteID = *siteID;
            if (section.PatchelContext == 0) rowSiteID = PropertySectionSiteID(*siteID, actionSiteID_);
            const FillPassState& state = *context_.state;
            for (const ResultRow& row : section.Rows) {
                RetrievedPropertyID property;
                if (section.PatchelContext != 0) {
                    property = {rowSiteID, static_cast<std::int32_t>(section.PatchelContext),
                                static_cast<std::int32_t>(row.ID)};
                } else {
                    const auto found = state.actionSiteProperties.find(row.ID);
                    property = found != state.actionSiteProperties.end()
                                   ? found->second
                                   : RetrievedPropertyID{actionSiteID_, static_cast<std::int32_t>(row.ID), 1};
                }
                if (!row.IsUnchanged) QueuePropertyResult(property, row.Values, row.IsFailure, row.IsPlural, message);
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

void FillPass::QueuePatchelResult(const PatchelEntry& entry, std::int32_t siteID, const ResultsMessage& message) {
    if (context_.state->actionSiteActions.count({siteID, static_cast<std::int32_t>(entry.PatchelID)})) return;
    PatchelResultRow row;
    row.SiteID = siteID;
    row.PatchelID = static_cast<std::int32_t>(entry.PatchelID);
    row.ComputerID = static_cast<std::int32_t>(message.ComputerID);
    row.IsRelevant = (entry.Status == 0 || entry.Status == 2) ? 1 : 0;
    row.ReportTime = UTCTimeStamp(message.Date);
    row.ReportNumber = ReportNumberForDatabase(message.ReportSequenceRangeEnd);
    patchelResults_.push_back(row);
}

void FillPass::QueueActionResult(const ResultRow& row, const ResultsMessage& message) {
    if (IsIgnoredActionRow(row.ID)) return;
    const ReportedActionStatus status(row.Values.empty() ? std::string_view() : std::string_view(row.Values.front()),
                                      row.IsFailure);
    const int state = status.ComputeState();
    const auto actionID = static_cast<std::int32_t>(row.ID);
    if (state == 0 && context_.state->selectedGroupActions.count(actionID)) {
        NonRelevantActionResultRow result;
        result.ComputerID = static_cast<std::int32_t>(message.ComputerID);
        result.ActionID = actionID;
        result.StartTime = UTCTimeStamp(status.StartTime);
        result.EndTime = UTCTimeStamp(status.EndTime);
        result.TryCount = static_cast<std::int16_t>(status.Fac);
        result.RetryCount = static_cast<std::int16_t>(status.Ac);
        result.LineNumber = static_cast<std::int16_t>(status.Line);
        result.ReportNumber = ReportNumberForDatabase(message.ReportSequenceRangeEnd);
        nonRelevantActionResults_.push_back(result);
        return;
    }
    ActionResultRow result;
    result.ComputerID = static_cast<std::int32_t>(message.ComputerID);
    result.ActionID = actionID;
    result.StartTime = UTCTimeStamp(status.StartTime);
    result.EndTime = UTCTimeStamp(status.EndTime);
    result.TryCount = static_cast<std::int16_t>(status.Fac);
    result.RetryCount = static_cast<std::int16_t>(status.Ac);
    result.LineNumber = static_cast<std::int16_t>(status.Line);
    result.State = static_cast<std::int16_t>(state);
    result.ReportNumber = ReportNumberForDatabase(message.ReportSequenceRangeEnd);
    actionResults_.push_back(result);
}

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
    queued.TextOffset = propertyTexts_.size();
    queued.TextLength = text.size();
    propertyTexts_ += text;
    (text.size() < ShortPropertyResultRow::kTextCapacity ? shortProperties_ : longProperties_).push_back(queued);
    const auto computerID = static_cast<std::int32_t>(message.ComputerID);
    if (property == clientAdministrators_) {
        CollectComputerAdministrators(administrators_, userIDs_, computerID, values);
    } else if (property == relayServiceInstalled_) {
        QueueRelayStatus(values, message.ComputerID);
    }
}

void FillPass::QueueRelayStatus(const std::vector<std::string>& values, std::uint32_t computerID) {
    relayStatuses_.emplace_back(static_cast<std::int32_t>(computerID), IsRelayServiceValue(values) ? 1 : 0);
}

void FillPass::QueueUnchangedStatistic(const ResultRow&, const RetrievedPropertyID& property,
                                       const ResultsMessage& message) {
    const double time = DateInSeconds(message);
    if (!CheckStatisticsDate(time, message.ComputerID)) return;
    SampleExtension extension;
    SetPropertyFields(extension, property, message);
    extension.time = time;
    sampleExtensions_.push_back(extension);
}

void FillPass::QueueStatistic(const ResultRow& row, const RetrievedPropertyID& property,
                              const ResultsMessage& message) {
    try {
        if (row.IsFailure) {
            const double time = DateInSeconds(message);
            if (!CheckStatisticsDate(time, message.ComputerID)) return;
            StatisticalSample sample;
            SetPropertyFields(sample, property, message);
            sample.starting = row.IsStarting ? 1 : 0;
            sample.time = time;
            sample.sums = StatisticalSums::Failure();
            sampledStatistics_.push_back(sample);
            return;
        }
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

void FillPass::QueueSampledStatistic(const ResultRow& row, const RetrievedPropertyID& property,
                                     const ResultsMessage& message) {
    StatisticalSums sums = StatisticalSums::Empty();
    for (const std::string& value : row.Values) {
        sums.Add(StatisticalSums::FromValue(ConvertStatisticalValue(value, row.Descriptor)));
    }
    const double time = DateInSeconds(message);
    if (!CheckStatisticsDate(time, message.ComputerID)) return;
    StatisticalSample sample;
    SetPropertyFields(sample, property, message);
    sample.starting = row.IsStarting ? 1 : 0;
    sample.time = time;
    sample.sums = sums;
    sampledStatistics_.push_back(sample);
}

void FillPass::QueueNonSampledStatistics(const ResultRow& row, const RetrievedPropertyID& property,
                                         const ResultsMessage& message) {
    const std::string type = GetTimedSampleType(row.Descriptor);
    for (const std::string& value : row.Values) {
        const TimedSample sample = ParseTimedSample(value, type);
        if (!CheckStatisticsDate(sample.Start, message.ComputerID) ||
            !CheckStatisticsDate(sample.End, message.ComputerID)) {
            return;
        }
        StatisticalNonSample record;
        SetPropertyFields(record, property, message);
        record.startTime = sample.Start;
        record.endTime = sample.End;
        record.sums = StatisticalSums::FromValue(sample.Value);
        nonSampledStatistics_.push_back(record);
    }
}

void FillPass::WriteBatches() {
    const SQLHDBC connection = context_.connection;
    std::string label = "computer sequences";
    Stopwatch stopwatch;
    auto finishKind = [&](std::size_t count) {
        LogPerformanceLine({label, static_cast<std::uint32_t>(count), stopwatch.GetElapsed(), "rows"});
        stopwatch.Restart();
    };
    try {
        std::vector<ComputerRow> computers;
        computers.reserve(reportTimes_.size());
        for (const auto& [computerID, time] : reportTimes_) {
            ComputerRow row;
            row.ComputerID = static_cast<std::int32_t>(computerID);
            row.LastReportTime = UTCTimeStamp(time);
            const auto number = context_.reportNumbers->find(computerID);
            row.ReportNumber = ReportNumberForDatabase(number != context_.reportNumbers->end() ? number->second : 0);
            computers.push_back(row);
        }
        stopwatch.Start();
        UpdateComputers(connection, computers);
        finishKind(computers.size());

        label = "computer relay statuses";
        UpdateRelayFlags(connection, relayStatuses_);
        finishKind(relayStatuses_.size());

        label = "Patchel results";
        const std::size_t patchelCount = patchelResults_.size();
        FlushPatchelResults();
        finishKind(patchelCount);

        label = "computer administrators";
        UpdateComputerAdministrators(connection, administrators_);
        finishKind(administrators_.size());

        label = "long property results";
        WritePropertyResults(longProperties_, true);
        finishKind(longProperties_.size());

        label = "short property results";
        WritePropertyResults(shortProperties_, false);
        finishKind(shortProperties_.size());

        label = "unchanged statistics";
        ExtendStatisticalSamples(connection, sampleExtensions_);
        finishKind(sampleExtensions_.size());

        label = "sampled statistics";
        AddStatisticalSamples(connection, sampledStatistics_);
        finishKind(sampledStatistics_.size());

        label = "non-sampled statistics";
        AddStatisticalNonSamples(connection, nonSampledStatistics_);
        finishKind(nonSampledStatistics_.size());

        label = "action results";
        WriteActionResults(connection, actionResults_);
        finishKind(actionResults_.size());

        label = "non relevant action results";
        WriteNonRelevantActionResults(connection, nonRelevantActionResults_);
        finishKind(nonRelevantActionResults_.size());
    } catch (...) {
        // The transaction rolls back and the report files stay: nothing is lost.
        LogStream("critical") << "Encountered error during " << label << " update: " << DescribeCurrentException();
        throw;
    }
}

void FillPass::WritePropertyResults(const std::vector<QueuedPropertyResult>& queued, bool longTexts) {
    // Slices in list order: a key that repeats lands in a later slice or a
    // later round of the same one, so the last row of a key still wins.
    constexpr std::size_t kSlice = 4096;
    const std::string_view texts(propertyTexts_);
    for (std::size_t start = 0; start < queued.size(); start += kSlice) {
        const std::size_t end = std::min(queued.size(), start + kSlice);
        if (longTexts) {
            std::vector<LongPropertyResultRow> rows;
            rows.reserve(end - start);
            for (std::size_t i = start; i < end; ++i)
                rows.push_back(LongPropertyResultRow{
                    queued[i].Common, std::string(texts.substr(queued[i].TextOffset, queued[i].TextLength))});
            WriteLongPropertyResults(context_.connection, rows);
        } else {
            std::vector<ShortPropertyResultRow> rows(end - start);
            for (std::size_t i = start; i < end; ++i) {
                rows[i - start].Common = queued[i].Common;
                SetResultText(rows[i - start], texts.substr(queued[i].TextOffset, queued[i].TextLength));
            }
            WriteShortPropertyResults(context_.connection, rows);
        }
    }
}

void FillPass::FlushPatchelResults() {
    if (patchelResults_.empty()) return;
    DropSupersededPatchelResults(patchelResults_, fullRefreshes_);
    const SQLHDBC connection = context_.connection;
    // The raw counter, not the committed mark: the mark stays below other
    // sessions' open transactions and would miss earlier relevant rows.
    const std::int64_t before = ReadRowVersionCounter(connection);
    WritePatchelResults(connection, patchelResults_);
    const std::int64_t after = ReadRowVersionCounter(connection);
    if (settings_.ResetStalePatchelResults && !fullRefreshes_.empty()) {
        std::set<std::int32_t> computers;
        for (const auto& [computerID, rangeEnd] : fullRefreshes_)
            computers.insert(static_cast<std::int32_t>(computerID));
        std::vector<FalsedPatchelResult> falsed;
        UpdateStalePatchelResults(connection, computers, before, after, falsed);
        LogFalsedPatchelResults(falsed);
    }
}
