#pragma once
// One sweep of the fill service over the buffer directory. The pass reads
// every finished report file, checks each message, turns what it accepts
// into rows of eleven kinds queued in memory, and writes them kind by kind,
// one statement call per kind, inside ONE database transaction, committed
// durably (synchronous_commit on for it, whatever the server's default). Only
// after that transaction has committed are the report files deleted; a
// commit whose outcome is unknown (the connection lost during it) counts as
// failed: the files stay and the next pass, on a new connection with the
// report numbers read afresh, drops what did commit as repeats. A pass that
// fails or is stopped rolls back, restores the report-number map and leaves
// every report file where it was, so the next pass takes the same reports
// again and nothing is lost or written twice.

#include <sql.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Database/Interface/PostgreSQLSession.h"
#include "Database/Queries/Results/PropertyResults.h"
#include "Database/Queries/Statistics/UpdateStatistics.h"
#include "ReportIngest/Acceptance/FullRefresh.h"
#include "ReportIngest/Acceptance/ReportAcceptance.h"
#include "ReportIngest/Acceptance/ReportNumberMap.h"
#include "ReportIngest/Acceptance/ResendReportRequest.h"
#include "ReportIngest/Acceptance/SiteSectionRules.h"
#include "ReportIngest/Batches/PassFiles.h"
#include "ReportIngest/Buffer/BufferDirectoryScan.h"
#include "ReportIngest/Message/ResultsMessage.h"
#include "ReportIngest/Queries/ComputerRowStatements.h"
#include "ReportIngest/Queries/OperatorLookups.h"
#include "ReportIngest/Queries/ResultWriting.h"
#include "ReportIngest/Queries/SiteContentLookups.h"
#include "ReportIngest/Settings/ReportIngestSettings.h"
#include "Sharewell/Time/Instant.h"

// The look-ups the fill cycle keeps from pass to pass, each read
// incrementally from its last row version (0 at the start of a connected run).
struct FillPassState {
    FillPassState() { actionSiteProperties.reserve(100); }

    // The action site's analyses by the object ID that reports them: one
    // activated from another site's template stands for (source site,
    // template, property); the action site's own report as property 1.
    ActionSitePropertyMap actionSiteProperties;
    std::uint64_t actionSitePropertiesVersion = 0;
    StatisticalProperties statisticalProperties;
    std::int64_t statisticalPropertiesVersion = 0;
    std::set<std::int32_t> selectedGroupActions;
    std::int64_t selectedGroupActionsVersion = 0;
    ActionSiteActions actionSiteActions;
    std::int64_t actionSiteActionsVersion = 0;
    // What each sender's archives decompressed in the current period, from
    // pass to pass (made by the first pass from the settings).
    std::optional<SenderDecompressionBudget> senderBudget;
};

// What the fill cycle hands to a pass; every reference outlives the pass.
struct FillPassContext {
    SQLHDBC connection = SQL_NULL_HDBC;
    const ReportIngestSettings* settings = nullptr;
    const ReservedAnalyses* reservedAnalyses = nullptr;
    FillPassState* state = nullptr;
    std::string expectedEpoch;
    std::string serverURL;
    ReportNumberMap* reportNumbers = nullptr;
    ResendRequestSink* resendQueue = nullptr;
    const std::atomic<bool>* stopFlag = nullptr;
    BadDocumentSettings badDocuments;
    // Take one report file only, and when the database refuses its rows for
    // their content (see IsContentRefusal), write its reports one at a
    // time, setting aside only those the database refuses, instead of
    // failing: how the cycle finds the one report that would otherwise make
    // every pass fail.
    bool isolateFile = false;
    // Sessions to the same database that write through COPY (not when
    // isolating): the rows of computers without statistics are split by
    // computer over them and written over all of them at once; the rows of
    // computers with statistics (whose statements are ODBC's) go over the
    // ODBC connection meanwhile. Without sessions (and when isolating) every
    // row goes over the ODBC connection.
    std::vector<PostgreSQLSession*> copySessions;
};

class FillPass : private SiteURLLookup {
public:
    // Looks the reserved analyses "Client Administrators", "VNT Relay Service
    // Installed" and "Computer Name" up; ExceptionPL "Couldn't find reserved
    // property named "<name>"." for the first one missing.
    explicit FillPass(FillPassContext context);
    ~FillPass() override;

    // The files this pass takes, read beforehand (PassFilesAhead, with
    // NextPassScanSettings of the pass before); without them Run reads the
    // buffer directory itself.
    void UseFiles(std::unique_ptr<PassFiles> files);

    // Reads the report files (unless given), checks their messages, writes
    // and commits, then deletes the report files taken. whileWriting, when
    // given, is called once the messages are checked, before the rows are
    // written: where the next pass's reading starts. Returns normally when
    // done or when a stop was seen (nothing written, nothing deleted);
    // raises the failure of a read or write after rolling back (report files
    // untouched, report-number map restored).
    void Run(const std::function<void()>& whileWriting = {});

    // The committed pass leaves its files for the caller to delete
    // (TakeCommittedFiles), so that the deletion need not hold the next
    // pass up.
    void DeferDeletion() { deferDeletion_ = true; }
    // After a committed pass whose deletion was deferred: its files, whose
    // finished files are to be deleted; otherwise null.
    std::unique_ptr<PassFiles> TakeCommittedFiles();

    // What the next pass reads while this one writes: the same walk, this
    // pass's files left out.
    BufferScanSettings NextPassScanSettings() const;

    // The pass stopped at MaximumMessageGroupSize messages: more files wait.
    bool IsGroupFull() const { return groupFull_; }
    std::uint32_t GetAcceptedMessageCount() const { return acceptedMessages_; }
    // Report files deleted after the commit.
    std::size_t GetDeletedFileCount() const { return deletedFiles_; }
    // Report files the pass opened, also when it failed.
    std::size_t GetTakenFileCount() const { return takenFiles_; }
    // The pass failed because the database refused its rows' content.
    bool FailedOnContent() const { return failedOnContent_; }

protected:
    // One parsed message checked and queued as rows.
    virtual void HandleParsedMessage(ResultsMessage& message);

private:
    std::optional<std::int32_t> FindSiteIDByURL(const std::string& url) const override;

    // What a message may change in the pass, as it stood before: a message
    // that fails after it was taken is undone, report number included.
    struct MessageMark {
        std::size_t longProperties = 0;
        std::size_t shortProperties = 0;
        std::size_t propertyTexts = 0;
        std::size_t patchelResults = 0;
        std::size_t actionResults = 0;
        std::size_t nonRelevantActionResults = 0;
        std::size_t relayStatuses = 0;
        std::size_t sampledStatistics = 0;
        std::size_t sampleExtensions = 0;
        std::size_t nonSampledStatistics = 0;
        std::uint32_t computerID = 0;
        std::optional<std::uint32_t> reportNumber;
        std::optional<Instant> reportTime;
        std::optional<std::uint32_t> fullRefresh;
        std::optional<std::set<std::int32_t>> administrators;
    };
    MessageMark Mark(std::uint32_t computerID) const;
    void RollBackTo(const MessageMark& mark);

    // The messages of one file in order; a failure that is the file's (not
    // the database's) keeps the file as a bad document, as the walk does.
    void CheckFile(ParsedReportFile& file);
    void LoadCaches();
    void ProcessSiteSection(const SiteSection& section, const ResultsMessage& message);
    void QueuePatchelResult(const PatchelEntry& entry, std::int32_t siteID, const TIMESTAMP_STRUCT& reportTime,
                            const ResultsMessage& message);
    void QueueActionResult(const ResultRow& row, const ResultsMessage& message);
    void QueuePropertyResult(const RetrievedPropertyID& property, const std::vector<std::string>& values,
                             bool isFailure, bool isPlural, const ResultsMessage& message);
    void QueueRelayStatus(const std::vector<std::string>& values, std::uint32_t computerID);
    void QueueStatistic(const ResultRow& row, const RetrievedPropertyID& property, const ResultsMessage& message);
    void QueueUnchangedStatistic(const ResultRow& row, const RetrievedPropertyID& property,
                                 const ResultsMessage& message);
    void QueueSampledStatistic(const ResultRow& row, const RetrievedPropertyID& property,
                               const ResultsMessage& message);
    void QueueNonSampledStatistics(const ResultRow& row, const RetrievedPropertyID& property,
                                   const ResultsMessage& message);

    FillPassContext context_;
    const ReportIngestSettings& settings_;
    RetrievedPropertyID clientAdministrators_;
    RetrievedPropertyID relayServiceInstalled_;
    RetrievedPropertyID computerName_;
    ReportAcceptor acceptor_;
    std::unique_ptr<PassFiles> files_;

    SiteURLMap siteURLs_;
    UserIDMap userIDs_;
    std::int32_t actionSiteID_ = 0;

    // Property results wait compactly, their texts in one buffer, and become
    // the statement rows a slice at a time when written: a row of the short
    // list takes its full text capacity, far more than most texts need.
    struct QueuedPropertyResult {
        PropertyResultCommon Common;
        std::size_t TextOffset = 0;
        std::size_t TextLength = 0;
    };

    // What the pass writes: its rows of every kind, and per computer its
    // report time, full refresh and administrators. Every row belongs to one
    // computer, so the rows of a pass can be split by computer and written
    // over several connections at once.
    struct PassRows {
        std::vector<QueuedPropertyResult> longProperties;
        std::vector<QueuedPropertyResult> shortProperties;
        std::string propertyTexts;
        std::vector<ReportedPatchelResultRow> patchelResults;
        std::vector<ReportedActionResultRow> actionResults;
        std::vector<NonRelevantActionResultRow> nonRelevantActionResults;
        FullRefreshMap fullRefreshes;
        std::map<std::uint32_t, Instant> reportTimes;
        ComputerAdministrators administrators;
        std::vector<std::pair<std::int32_t, std::uint8_t>> relayStatuses;
        std::vector<StatisticalSample> sampledStatistics;
        std::vector<SampleExtension> sampleExtensions;
        std::vector<StatisticalNonSample> nonSampledStatistics;
    };
    // The computers of a group and its rows of every kind.
    struct PassRowsCounts {
        std::size_t computers = 0;
        std::size_t rows = 0;
    };
    static PassRowsCounts Count(const PassRows& rows);
    // The rows of each of `groups` groups of computers (computer ID modulo
    // the count), and last those of the computers with statistics.
    static std::vector<PassRows> SplitByComputer(const PassRows& rows, std::size_t groups);
    // Writes every kind in one connection's or session's open transaction
    // (a session's rows have no statistics).
    template <typename Target>
    void WriteRows(Target& target, PassRows& rows);
    void WritePropertyResults(SQLHDBC connection, const PassRows& rows, bool longTexts);
    void WritePropertyResults(PostgreSQLSession& session, const PassRows& rows, bool longTexts);
    template <typename Target>
    void FlushPatchelResults(Target& target, PassRows& rows);
    // After the database refused the rows of a pass of one file: its
    // messages checked and written again one at a time, each in a savepoint
    // of one transaction, a report the database refuses undone alone (its
    // report number with it) and the file then kept as a bad document; the
    // others commit together.
    void WriteReportByReport(const ReportNumberMap& numbersBefore);
    // Writes the pass's rows and commits them: over one connection, or split
    // by computer over the writers as well, each in a transaction of its own
    // that commits only once every one has written its rows.
    void WriteAndCommit();

    PassRows rows_;

    bool cachesLoaded_ = false;
    bool failedOnContent_ = false;
    bool deferDeletion_ = false;
    bool committed_ = false;
    bool groupFull_ = false;
    std::size_t takenFiles_ = 0;
    std::uint32_t acceptedMessages_ = 0;
    std::size_t deletedFiles_ = 0;
};

// The epoch text the reports carry: the action site's creation time at
// offset 0 as "dd Mon yyyy hh:mm:ss".
std::string FormatActionSiteEpoch(const ZonedTime& creationTime);
