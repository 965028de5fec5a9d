#include "ReportIngest/Replication/ReplicationSteps.h"

#include <limits>
#include <sstream>

#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Interface/PostgreSQLSession.h"
#include "Database/Locks/SiteLockTransaction.h"
#include "Database/Queries/Replication/ReplicationTopology.h"
#include "Database/Queries/Replication/TableReplicator.h"
#include "ReportIngest/Queries/ComputerRowStatements.h"
#include "ReportIngest/Queries/CopyMergeWriting.h"
#include "ReportIngest/Queries/OperatorLookups.h"
#include "ReportIngest/Queries/OperatorRecords.h"
#include "ReportIngest/Queries/SiteContentLookups.h"
#include "ReportIngest/Replication/OperatorReplication.h"
#include "ReportIngest/Replication/ReplicationBatch.h"
#include "ReportIngest/Replication/ReplicationStepsInternal.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Log/RequirementCheck.h"
#include "Sharewell/Time/Stopwatch.h"

namespace {

// A table's step: its rows in batches over the destination's session where
// its merge has the set-based form, else row by row over its connection; the
// rows and the sequences that cover them reach the destination in one
// transaction.
template <const char* Table, const char* Columns>
std::uint32_t Step(SQLHDBC source, const ReplicationDestination& destination, ReplicationServerID sourceID,
                   ReplicationServerID destinationID, Interruptor& interruptor) {
    TableReplicator replicator(source, destination.connection, sourceID, destinationID, Table, Columns);
    if (ReplicationBatch::Supports(replicator)) return RunInBatches(replicator, destination.session, interruptor);
    ODBCTransaction transaction(destination.connection);
    try {
        const std::uint32_t applied = replicator.Run(interruptor);
        transaction.Commit();
        return applied;
    } catch (const StopRequest&) {
        transaction.Commit();
        throw;
    }
}

// Steps followed by the unmanaged-asset change mark: every
// UNMANAGEDASSET_SOURCES row gets a new row version, so readers that take
// that table's highest one as the mark of all unmanaged-asset data reload it.
template <const char* Table, const char* Columns>
std::uint32_t UnmanagedAssetStep(SQLHDBC source, const ReplicationDestination& destination,
                                 ReplicationServerID sourceID, ReplicationServerID destinationID,
                                 Interruptor& interruptor) {
    const std::uint32_t applied = Step<Table, Columns>(source, destination, sourceID, destinationID, interruptor);
    TouchUnmanagedAssetSources(destination.connection);
    return applied;
}

// A step that writes over the destination's connection only.
template <TableReplicateFunction Replicate>
std::uint32_t OverConnection(SQLHDBC source, const ReplicationDestination& destination, ReplicationServerID sourceID,
                             ReplicationServerID destinationID, Interruptor& interruptor) {
    return Replicate(source, destination.connection, sourceID, destinationID, interruptor);
}

#define VNT_TABLE(name, table, columns)   \
    constexpr char name##Table[] = table; \
    constexpr char name##Columns[] = columns;

VNT_TABLE(AdminFields, "ADMINFIELDS", "FieldName, ManyVersion, FieldContents")
VNT_TABLE(Certificates, "CERTIFICATES",
          "SHA1Hash, Subject, Issuer, SerialNumber, ManyVersion, Certificate, Revocations")
VNT_TABLE(SupportingCertificates, "SITE_SUPPORTING_CERTIFICATES", "SiteType, SiteTag, SHA1Hash")
VNT_TABLE(Sitenames, "SITENAMEMAP",
          "SiteID, SiteURL, UndecoratedSitename, ModificationTime, IsDeleted, ManyVersion, Masthead, SubscribeSMIME, "
          "UnsubscribeSMIME, SubscriptionGroup")
VNT_TABLE(Actions, "ACTION_FLAGS", "ActionID, IsDeleted, ManyVersion")
VNT_TABLE(CustomSites, "CUSTOM_SITES",
          "Sitename, CreatorUserID, CreationDate, IsGloballyReadable, IsDeleted, ManyVersion, SiteDescription")
VNT_TABLE(CustomSiteReaders, "CUSTOM_SITE_READERS", "Sitename, UserID, IsDeleted, ManyVersion")
VNT_TABLE(CustomSiteWriters, "CUSTOM_SITE_WRITERS",
          "Sitename, UserID, IsDeleted, ManyVersion, IsOwner, AuthorizingMasterOperatorID, AuthorizingOwnerID, "
          "ServerID, Certificate, SupportingCerts")
VNT_TABLE(SiteVisibility, "EXTERNAL_SITE_VISIBILITY", "SiteID, Username, AllOperators, IsVisible, ManyVersion")
VNT_TABLE(Computers, "COMPUTERS", "ComputerID, IsDeleted, LastReportTime, IsRelay, ReportNumber")
VNT_TABLE(ActionResults, "ACTIONRESULTS",
          "ComputerID, ActionID, StartTime, EndTime, TryCount, RetryCount, LineNumber, State, ReportNumber")
VNT_TABLE(PatchelResults, "PATCHELRESULTS",
          "SiteID, ID, ComputerID, IsRelevant, FirstBecameRelevant, LastBecameRelevant, LastBecameNonRelevant, "
          "ReportNumber")
VNT_TABLE(ActionComments, "ACTION_COMMENTS", "ActionID, CommentTime, Username, IsDeleted, RowID, Comment")
VNT_TABLE(ComputerComments, "COMPUTER_COMMENTS", "ComputerID, CommentTime, Username, IsDeleted, RowID, Comment")
VNT_TABLE(PatchelComments, "PATCHEL_COMMENTS", "SiteID, ID, CommentTime, Username, IsDeleted, RowID, Comment")
VNT_TABLE(AssetSources, "UNMANAGEDASSET_SOURCES", "SourceID, SourceName, ManyVersion")
VNT_TABLE(AssetFieldTypes, "UNMANAGEDASSET_FIELDS_TYPES", "FieldID, FieldName, IsFilterable, IsEditable, ManyVersion")
VNT_TABLE(AssetAssets, "UNMANAGEDASSET_ASSETS", "AssetID, SourceID, ClientInstalled, IsDeleted, ManyVersion")
VNT_TABLE(AssetFields, "UNMANAGEDASSET_FIELDS", "AssetID, FieldID, IsDeleted, ManyVersion, FieldContents")
VNT_TABLE(PatchelVisibility, "PATCHEL_VISIBILITY", "SiteID, PatchelID, IsVisible, ManyVersion")
VNT_TABLE(UserPatchelVisibility, "USER_PATCHEL_VISIBILITY", "Username, SiteID, PatchelID, IsVisible, ManyVersion")
VNT_TABLE(ActionPresets, "ACTIONPRESETS",
          "PresetID, Username, IsPrivate, IsDeleted, PresetName, ManyVersion, PresetData")
VNT_TABLE(VisualizationPresets, "VISUALIZATIONPRESETS",
          "PresetID, Username, IsPrivate, IsDeleted, PresetName, ManyVersion, PresetData")
VNT_TABLE(NamedFilters, "NAMEDFILTERS", "FilterID, Username, IsPrivate, IsDeleted, FilterName, ManyVersion, FilterData")
VNT_TABLE(DashboardDatas, "DASHBOARDDATA", "DashboardID, Username, IsPrivate, Name, IsDeleted, ManyVersion, Value")
VNT_TABLE(GraphViewSettings, "REPLICATION_GRAPH_VIEW_SETTINGS",
          "BackgroundRed,BackgroundGreen,BackgroundBlue,RestrictView,BackgroundSizeX,BackgroundSizeY,ManyVersion,"
          "BackgroundImage")
VNT_TABLE(GraphViewNodes, "REPLICATION_GRAPH_VIEW_NODES", "ServerId, ManyVersion, NodeData")
VNT_TABLE(ResultsExclusions, "PROPERTY_RESULTS_EXCLUSIONS", "SiteID, AnalysisID, PropertyID, Exclude, ManyVersion")
VNT_TABLE(QuestionResults, "QUESTIONRESULTS",
          "SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, ResultsCount, ResultsText, ReportNumber")
VNT_TABLE(ActionDefs, "ACTION_DEFS",
          "ID, FirstVersion, Version, ParentID, CreationTime, UserName, ContentType, Name, Fields")
VNT_TABLE(LocalObjectDefs, "LOCAL_OBJECT_DEFS",
          "ID, IsPatchel, FirstVersion, Version, ParentID, CreationTime, UserName, ContentType, Name, Fields")
VNT_TABLE(BlobFields, "BLOBFIELDS", "ID, IsPatchel, Version, FieldName, FieldNumber, FieldContents")

#undef VNT_TABLE

#define VNT_STEP(name) Step<name##Table, name##Columns>

// Applies the reserved property "Client Administrators" of one computer: its
// result names the operators (one a line) who become its administrators.
void ApplyClientAdministratorsResult(const std::string& resultText, const UserIDMap& users, std::int32_t computerID,
                                     PostgreSQLSession& destination) {
    std::vector<std::string> names;
    std::stringstream stream(resultText);
    std::string name;
    while (std::getline(stream, name, '\n')) names.push_back(name);
    ComputerAdministrators administrators;
    CollectComputerAdministrators(administrators, users, computerID, names);
    UpdateComputerAdministrators(destination, administrators);
}

struct LongResultKey {
    std::int32_t siteID;
    std::int32_t analysisID;
    std::int32_t propertyID;
    std::int32_t computerID;
};

std::int32_t IntegerValue(const std::vector<std::optional<std::string>>& row, std::size_t column) {
    const std::optional<std::string>& value = row.at(column);
    return value ? static_cast<std::int32_t>(std::stol(*value)) : 0;
}

}  // namespace

const std::vector<ReplicationStep>& GetReplicationSteps() {
    static const std::vector<ReplicationStep> steps = {
        {"AdminFields", VNT_STEP(AdminFields)},
        {"Certificates", VNT_STEP(Certificates)},
        {"SiteSupportingCertificates", VNT_STEP(SupportingCertificates)},
        {"Users", OverConnection<ReplicateUserInfo>},
        {"Sitenames", VNT_STEP(Sitenames)},
        {"Actions", VNT_STEP(Actions)},
        {"ActionSite", nullptr},
        {"CustomSites", VNT_STEP(CustomSites)},
        {"CustomSiteReaders", VNT_STEP(CustomSiteReaders)},
        {"CustomSiteWriters", VNT_STEP(CustomSiteWriters)},
        {"SiteVisibility", VNT_STEP(SiteVisibility)},
        {"ReplicationServers", OverConnection<ReplicateReplicationServers>},
        {"ReplicationEdgeWeights", OverConnection<ReplicateReplicationEdgeWeights>},
        {"ReplicationEdgeConnectivities", OverConnection<ReplicateReplicationEdgeConnectivity>},
        {"Computers", VNT_STEP(Computers)},
        {"ActionResults", VNT_STEP(ActionResults)},
        {"PatchelResults", VNT_STEP(PatchelResults)},
        {"PropertyResults", ReplicateQuestionResults},
        {"ActionComments", VNT_STEP(ActionComments)},
        {"ComputerComments", VNT_STEP(ComputerComments)},
        {"PatchelComments", VNT_STEP(PatchelComments)},
        {"UnmanagedAssetSources", VNT_STEP(AssetSources)},
        {"UnmanagedAssetFieldsTypes", UnmanagedAssetStep<AssetFieldTypesTable, AssetFieldTypesColumns>},
        {"UnmanagedAssetAssets", UnmanagedAssetStep<AssetAssetsTable, AssetAssetsColumns>},
        {"UnmanagedAssetFields", UnmanagedAssetStep<AssetFieldsTable, AssetFieldsColumns>},
        {"PatchelVisibility", VNT_STEP(PatchelVisibility)},
        {"UserPatchelVisibility", VNT_STEP(UserPatchelVisibility)},
        {"ActionPresets", VNT_STEP(ActionPresets)},
        {"VisualizationPresets", VNT_STEP(VisualizationPresets)},
        {"NamedFilters", VNT_STEP(NamedFilters)},
        {"DashboardDatas", VNT_STEP(DashboardDatas)},
        {"DatabaseEpoch", OverConnection<ReplicateDatabaseEpoch>},
        {"ReplicationGraphViewSettings", VNT_STEP(GraphViewSettings)},
        {"ReplicationGraphViewNodes", VNT_STEP(GraphViewNodes)},
        {"PropertyResultsExclusions", VNT_STEP(ResultsExclusions)},
    };
    return steps;
}

void PublishReplicationSequences(SQLHDBC source, SQLHDBC destination) {
    std::int16_t destinationID = 0;
    {
        ODBCStatement statement(destination);
        statement.ExecuteDirect("select ServerID from DBINFO");
        ODBCColumnReader columns(statement);
        if (!columns.Fetch()) throw NothingReturnedFromQuery();
        destinationID = columns.SmallInteger();
    }
    struct Row {
        std::string table;
        std::int16_t origin;
        std::int64_t sequence;
    };
    std::vector<Row> rows;
    {
        ODBCStatement statement(destination);
        ODBCParameters parameters(statement);
        parameters.SmallInteger(destinationID);
        statement.ExecuteDirect(
            "select TableName, SrcServerID, Sequence from REPLICATION_SEQUENCES where DstServerID = ?");
        ODBCColumnReader columns(statement);
        while (columns.Fetch()) {
            Row row;
            row.table = columns.TextCut(128);
            row.origin = columns.SmallInteger();
            row.sequence = columns.BigInteger();
            rows.push_back(std::move(row));
        }
    }
    // The source's copy is replaced as a whole or not at all.
    ODBCTransaction transaction(source);
    {
        ODBCStatement statement(source);
        ODBCParameters parameters(statement);
        parameters.SmallInteger(destinationID);
        statement.ExecuteDirect("delete from REPLICATION_SEQUENCES where DstServerID = ?");
    }
    ODBCStatement update(source);
    update.Prepare("{call update_replicationSequence( ?, ?, ?, ? )}");
    for (const Row& row : rows) {
        update.ResetParameters();
        ODBCParameters parameters(update);
        parameters.Text(row.table, 128);
        parameters.SmallInteger(row.origin);
        parameters.SmallInteger(destinationID);
        parameters.BigInteger(row.sequence);
        update.Execute();
        update.CloseCursor();
    }
    transaction.Commit();
}

std::uint32_t ReplicateActionSiteContent(SQLHDBC source, SQLHDBC destination, ReplicationServerID sourceID,
                                         ReplicationServerID destinationID, const ReplicationEdge& edge) {
    ODBCTransaction transaction(destination);
    std::unique_ptr<SiteLockTransaction> sourceLock;
    std::unique_ptr<ExclusiveSiteLockTransaction> destinationLock;
    // The database of the lower server ID is locked first.
    if (sourceID < destinationID) {
        sourceLock = std::make_unique<SiteLockTransaction>(source, "ActionSite");
        destinationLock = std::make_unique<ExclusiveSiteLockTransaction>(destination, "ActionSite");
    } else {
        destinationLock = std::make_unique<ExclusiveSiteLockTransaction>(destination, "ActionSite");
        sourceLock = std::make_unique<SiteLockTransaction>(source, "ActionSite");
    }
    ReplicationEdgeMap status;
    ReplicationEdge& progress = status[{sourceID, destinationID}] = edge;
    progress.IsConnected = true;

    std::uint32_t blobRows = 0;
    const std::pair<const char*, const char*> tables[] = {{ActionDefsTable, ActionDefsColumns},
                                                          {LocalObjectDefsTable, LocalObjectDefsColumns},
                                                          {BlobFieldsTable, BlobFieldsColumns}};
    for (const auto& [table, columns] : tables) {
        Stopwatch whole;
        Stopwatch sinceProgress;
        whole.Start();
        sinceProgress.Start();
        std::uint32_t count = 0;
        TableReplicator replicator(source, destination, sourceID, destinationID, table, columns);
        while (replicator.FetchRow()) {
            if (!replicator.WriteRow()) continue;
            ++count;
            if (count % 100 == 0 && sinceProgress.GetElapsed().GetMicroseconds() > 30000000) {
                sinceProgress.Restart();
                progress.LastError = std::string("Replicating Table ") + table + ": " + std::to_string(count) +
                                     " rows in " + std::to_string(whole.GetElapsed().GetSeconds()) + " sec";
                UpdateEdgeConnectivity(destination, status);
            }
        }
        replicator.RecordSequences();
        if (std::string(table) == BlobFieldsTable) blobRows = count;
    }

    {
        ODBCStatement statement(source);
        statement.ExecuteDirect("select MaxManyVersion from DBINFO");
        ODBCColumnReader columns(statement);
        if (!columns.Fetch()) throw NothingReturnedFromQuery();
        const std::optional<std::string> maximum = columns.OptionalBytes();
        statement.CloseCursor();
        ODBCStatement merge(destination);
        ODBCParameters parameters(merge);
        parameters.Bytes(maximum ? std::optional<std::string_view>(*maximum) : std::nullopt);
        merge.ExecuteDirect("{call replicate_maxManyVersion(?)}");
    }
    transaction.Commit();
    destinationLock->End();
    sourceLock->End();
    return blobRows;
}

std::uint32_t ReplicateQuestionResults(SQLHDBC source, const ReplicationDestination& destination,
                                       ReplicationServerID sourceID, ReplicationServerID destinationID,
                                       Interruptor& interruptor) {
    TableReplicator replicator(source, destination.connection, sourceID, destinationID, QuestionResultsTable,
                               QuestionResultsColumns);
    UserIDMap users;
    LoadUserIDs(destination.connection, users);
    ReservedAnalyses reserved;
    LoadReservedAnalyses(destination.connection, reserved);
    const auto administrators = reserved.find("Client Administrators");
    if (administrators == reserved.end()) {
        throw ExceptionPL("Couldn't find reserved property named \"Client Administrators\".");
    }
    const RetrievedPropertyID adminProperty = administrators->second;
    const std::size_t site = replicator.FindColumn("SiteID");
    const std::size_t analysis = replicator.FindColumn("AnalysisID");
    const std::size_t property = replicator.FindColumn("PropertyID");
    const std::size_t computer = replicator.FindColumn("ComputerID");
    const std::size_t text = replicator.FindColumn("ResultsText");
    auto isAdministrators = [&](std::int32_t s, std::int32_t a, std::int32_t p) {
        return s == adminProperty.SiteID && a == adminProperty.AnalysisID && p == adminProperty.PropertyID;
    };

    // Rows, long results, administrators and sequences: one transaction.
    PostgreSQLSession& session = destination.session;
    PostgreSQLTransaction transaction(session);
    BeginCopyMergeTransaction(session);
    std::vector<LongResultKey> longKeys;
    std::uint32_t count = 0;
    // The rows go in batches; of each batch's applied rows, a long text's
    // key is kept for below and an administrators result is applied.
    ReplicationBatch batch(replicator, session);
    const auto apply = [&] {
        for (std::size_t position : batch.Apply()) {
            const std::vector<std::optional<std::string>>& row = batch.Row(position);
            ++count;
            const LongResultKey key{IntegerValue(row, site), IntegerValue(row, analysis), IntegerValue(row, property),
                                    IntegerValue(row, computer)};
            if (!row[text]) {
                // Longer than the column: the text is in LONGQUESTIONRESULTS.
                longKeys.push_back(key);
                continue;
            }
            if (isAdministrators(key.siteID, key.analysisID, key.propertyID)) {
                ApplyClientAdministratorsResult(*row[text], users, key.computerID, session);
            }
        }
    };
    const bool stopped = TakeInBatches(replicator, batch, interruptor, apply);
    replicator.FinishReading();

    ODBCStatement fetch(source);
    fetch.Prepare("{call fetch_longquestionresult(?,?,?,?)}");
    for (const LongResultKey& key : longKeys) {
        fetch.ResetParameters();
        ODBCParameters fetchParameters(fetch);
        fetchParameters.Integer(key.siteID);
        fetchParameters.Integer(key.analysisID);
        fetchParameters.Integer(key.propertyID);
        fetchParameters.Integer(key.computerID);
        fetch.Execute();
        ODBCColumnReader columns(fetch);
        if (!columns.Fetch()) {
            // The row named a long result the source no longer has.
            LogRequirementFailure("false", __FILE__, __LINE__);
            fetch.CloseCursor();
            continue;
        }
        const std::optional<std::string> longText = columns.OptionalText();
        fetch.CloseCursor();
        if (longText && isAdministrators(key.siteID, key.analysisID, key.propertyID)) {
            ApplyClientAdministratorsResult(*longText, users, key.computerID, session);
        }
        session.Query("SELECT update_longquestionResults($1::integer, $2::integer, $3::integer, $4::integer, $5::text)",
                      {std::to_string(key.siteID), std::to_string(key.analysisID), std::to_string(key.propertyID),
                       std::to_string(key.computerID), longText});
    }

    RecordReplicationSequences(replicator, session, !stopped);
    transaction.Commit();
    if (stopped) throw StopRequest();
    return count + static_cast<std::uint32_t>(longKeys.size());
}

std::uint32_t ReplicateDatabaseEpoch(SQLHDBC source, SQLHDBC destination, ReplicationServerID, ReplicationServerID,
                                     Interruptor&) {
    std::optional<TIMESTAMP_STRUCT> epoch;
    {
        ODBCStatement statement(source);
        statement.ExecuteDirect("select DatabaseEpoch from DBINFO");
        ODBCColumnReader columns(statement);
        if (!columns.Fetch()) throw NothingReturnedFromQuery();
        epoch = columns.OptionalTimestamp();
    }
    // A source without an epoch has nothing to move the destination's to.
    if (!epoch) return 0;
    ODBCStatement statement(destination);
    std::int32_t changed = 0;
    SQLLEN indicator = 0;
    ODBCParameters parameters(statement);
    parameters.BindIntegerResult(changed, indicator);
    // Sent whole, fraction included, so equal epochs compare equal.
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u.%09u", epoch->year, epoch->month, epoch->day,
                  epoch->hour, epoch->minute, epoch->second, static_cast<unsigned>(epoch->fraction));
    parameters.Text(std::string_view(text));
    statement.ExecuteDirect("{ ? = call replicate_databaseEpoch( ?::timestamp ) }");
    return indicator != SQL_NULL_DATA && changed > 0 ? 1 : 0;
}

std::uint32_t ReplicateUserInfo(SQLHDBC source, SQLHDBC destination, ReplicationServerID sourceID,
                                ReplicationServerID destinationID, Interruptor&) {
    return ReplicateOperators(source, destination, sourceID, destinationID, std::numeric_limits<std::int64_t>::max());
}
