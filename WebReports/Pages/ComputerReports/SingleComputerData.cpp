/*
 * Gathers what the single computer page shows and defines the columns of its property tables. Each
 * Get function takes the computer's identity and fills the caller's lists, leaving them untouched
 * when the computer's data cannot be reached. GetComputerProperties goes first, since it also
 * fills in the computer's name and its empty result tells the page that the computer was not
 * found. The walks over properties, actions and analyses span all databases and pass over those
 * other than the computer's own, while Patchel results are read straight from the session's
 * stores.
 */
#include "WebReports/Pages/ComputerReports/SingleComputerData.h"

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TextURL.h"
#include "Sharewell/Time/Clock.h"
#include "Store/Action/Action.h"
#include "Store/Analysis/AnalysisStore.h"
#include "Store/Patchel/PatchelStore.h"
#include "Store/Patchel/VNTPatchel.h"
#include "Store/Property/RetrievedPropertyResult.h"
#include "WebReports/Base/ReportProgress/ProgressRegistry.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Data/StoreWalks/AnalysisCursors.h"
#include "WebReports/Data/StoreWalks/RecordCursors.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Pages/ActionReports/ActionRows.h"
#include "WebReports/Pages/PropertyValues/PropertyValues.h"
#include "WebReports/Web/Html/ReportLinks.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

bool AcceptsComputerDatabase(WebReportsDataContext& context, const ComputerIdentity& computer) {
    return context.AcceptsDatabase(computer.databaseID);
}

// The switch has no default; NotActivated and any value outside the enumeration both reach the
// last return.
const char* ActivationStatusText(ActivationStatus status) {
    switch (status) {
        case ActivationStatus::ActivatedGlobally: return "Activated Globally";
        case ActivationStatus::ActivatedLocally: return "Activated Locally";
        case ActivationStatus::Deleted: return "Deleted";
        case ActivationStatus::NotActivated: break;
    }
    return "Not Activated";
}

}  // namespace

namespace {

// The name and the value a property row shows: a client setting's
// "name=value" decoded.
std::pair<std::string, std::string> ShownNameAndValue(const RetrievedPropertyCells& cells,
                                                      const WebReportsRetrievedProperty& row) {
    // The text is split at its first "=" before anything is decoded, so an encoded "=" cannot
    // split it: "a%20b=c%3Dd" gives "a b" and "c=d", and "x=y=z" gives "x" and "y=z". Ordinary
    // properties, and settings without "=", keep the property's name and the formatted value.
    const std::string shown = FormatPropertyValueText(row.name, row.GetFirstValue());
    const std::size_t equals = shown.find('=');
    if (!cells.clientSettings || equals == std::string::npos) return {row.name, shown};
    return {URLDecodeToString(ConstData(shown.substr(0, equals))),
            URLDecodeToString(ConstData(shown.substr(equals + 1)))};
}

}  // namespace

const RetrievedPropertyTable& RetrievedPropertyColumns() {
    using Row = WebReportsRetrievedProperty;
    using Cells = RetrievedPropertyCells;
    // Built once, on the first call, and shared by all pages. The lambdas capture nothing:
    // whatever belongs to one page reaches them through the cells or the sort context.
    static const RetrievedPropertyTable columns(
        {
            {ColumnKind::kName, "Name", true,
             [](const Cells& c, const Row& row) {
                 // The link is made for the property itself, while the text shown may be the
                 // decoded name of a setting within it.
                 return MakePropertyLink(c.table.writer.GetOutputMode(), row.name, c.table.linkParameters,
                                         ShownNameAndValue(c, row).first);
             },
             [](const Row& a, const Row& b, const RowSortContext&) { return CompareSortValues(a.name, b.name); }},
            {ColumnKind::kPercentageOrProperty, "Value", true,
             [](const Cells& c, const Row& row) {
                 // Shows the decoded value but links with the reported one, so that the link still
                 // names the value as it is stored.
                 return MakeComputersByValueLink(c.table.writer.GetOutputMode(), ShownNameAndValue(c, row).second,
                                                 row.name, row.GetFirstValue(), c.table.linkParameters);
             },
             [](const Row& a, const Row& b, const RowSortContext&) {
                 return CompareSortValues(a.GetFirstValue(), b.GetFirstValue());
             }},
        },
        RetrievedPropertyTable::UnknownKind::kEqual);
    return columns;
}

int CompareRowsByColumn(const WebReportsRetrievedProperty& a, const WebReportsRetrievedProperty& b,
                        const RowSortContext& context, const ReportColumn& column) {
    // Uses the column table's own comparers, so the order of a column is defined in one place.
    return RetrievedPropertyColumns().CompareRows(a, b, context, column);
}

// Adds at least one row for each universal property of the computer's database, reported or not.
// Two empty lists therefore mean a rejected database, a computer out of the user's sight, or a
// database without such properties. The computer is not const because its name is filled in on the
// way.
void GetComputerProperties(WebReportsDataContext& context, ComputerIdentity& computer,
                           RetrievedPropertyRows& properties, RetrievedPropertyRows& clientSettings) {
    LogDebugLine("Getting retrieved properties for a computer");
    if (!AcceptsComputerDatabase(context, computer)) return;
    // A computer the user may not see is not found, like one of a database
    // the filters reject.
    if (context.FindComputerInDatabase(computer.computer, computer.databaseID).AtEnd()) return;
    for (WebReportsDataContext::PropertyHandle property = context.BeginUniversalProperties(); !property.AtEnd();
         ++property) {
        // Properties of another database are passed over as a block instead of one by one.
        if (property.GetDatabaseID() != computer.databaseID) {
            property.SkipDatabase();
            continue;
        }
        const std::string& name = property->second.GetName();
        // The list is chosen once per property, ignoring case, and all the additions below go
        // through this reference, the placeholders included.
        RetrievedPropertyRows& rows =
            EqualsIgnoringCase(ConstData(name), ConstData("Client Settings")) ? clientSettings : properties;
        const property_result_lookup_key key{MakePropertySelector(context, property->second), 0, kPageComputerFetch};
        std::optional<ResultCell> cell;
        {
            // The handle lives only in this block; what follows works from the cell and makes
            // further calls on the context. The cell must therefore not depend on the handle.
            const WebReportsDataContext::PropertyResultHandle result =
                context.FindPropertyResult(key, computer.databaseID, computer.computer, kPageComputerFetch);
            if (!result.AtEnd() && result->second) cell = MakeResultCell(*result->second);
        }
        // Three placeholders keep the cases apart: no result at all, a result that is an error,
        // and further down a result without values. Testing for the missing cell first is what
        // allows the later tests to read it.
        if (!cell) {
            rows.Add(WebReportsRetrievedProperty(name, "<not reported>"));
            continue;
        }
        if (cell->error) {
            rows.Add(WebReportsRetrievedProperty(name, "<error>"));
            continue;
        }
        const ResultCell values = ExpandClientAdministrators(context, computer.databaseID, name, *cell);
        if (values.values.empty()) rows.Add(WebReportsRetrievedProperty(name, "<none>"));
        // A property with three values gives three rows of the same name.
        for (const std::string& value : values.values) {
            rows.Add(WebReportsRetrievedProperty(name, value));
            // The name must match exactly here, unlike the one for client settings. With several
            // values the last one stays; with none the name remains empty and the page takes its
            // general title.
            if (name == "Computer Name") computer.name = value;
        }
    }
}

// Each Patchel accepted goes into "all" and into one of the other two sets, by whether its result
// is relevant now. Every early return leaves the sets as they were.
void GetComputerPatchels(WebReportsDataContext& context, const ComputerIdentity& computer, VNTPatchelIDSet& all,
                         VNTPatchelIDSet& relevant, VNTPatchelIDSet& remediated, ReportProgress& progress) {
    LogDebugLine("Getting relevant patchels for a computer");
    if (!AcceptsComputerDatabase(context, computer)) return;
    // The computer's own results, through the list of the columns that hold
    // one, instead of a look-up in every visible Patchel's column: the
    // Patchels the Patchel walk shows (visible to the user, Patchels proper
    // shown globally) whose result the result walk shows (a computer the
    // user may see).
    SessionsSnapshot snapshot;
    if (!context.GetSessions(snapshot) || snapshot.sessions == nullptr) return;
    const auto session = snapshot.sessions->find(computer.databaseID);
    if (session == snapshot.sessions->end()) return;
    StoreLoadFlags required{};
    // Both flags are needed, because the loop reads the Patchels as well as their results.
    required[StoreFlag::Patchels] = true;
    required[StoreFlag::PatchelResults] = true;
    if (!IsDatabaseUsableForIterator(context, computer.databaseID, required)) return;
    const VisiblePatchelSet* patchels = context.FindVisiblePatchels(computer.databaseID);
    const VisibleComputerSet* computers = context.FindVisibleComputers(computer.databaseID);
    const PatchelResultTimeStore& results = session->second->GetPatchelResultTimeStore();
    const PatchelStore& store = session->second->GetPatchelStore();
    // The computer's position in the result store, not its ID. FindIndex sets it, and the
    // visibility test, the list of columns and the look-up in each column all use it, so the order
    // of the conditions below matters.
    std::uint32_t index = 0;
    if (patchels == nullptr || computers == nullptr ||
        !results.GetComputerIndex().FindIndex(computer.computer, index) || !computers->ContainsIndex(index))
        return;
    const std::vector<PatchelResultTimeStore::ColumnNumber>& columns = results.GetColumnsOfComputer(index);
    progress.Start(static_cast<std::uint32_t>(columns.size()));
    for (const PatchelResultTimeStore::ColumnNumber number : columns) {
        progress.Step();
        const PatchelResultColumn& column = results.GetColumn(number);
        const VNTPatchelID& id = column.GetPatchel();
        // A result column can belong to a Patchel that is hidden from the user or not in the
        // store. Both are sorted out before GetPatchel is asked for the record.
        if (patchels->count(id) == 0 || store.GetAllIDs().count(id) == 0) continue;
        if (store.GetPatchel(id).GetKind() != PatchelKind::Patchel || !store.IsVisible(id)) continue;
        const StoredPatchelResult* result = column.Find(index);
        if (result == nullptr) continue;
        // With three columns, one relevant, one not relevant and one of a hidden Patchel, "all"
        // gets two IDs and the other sets one each.
        all.insert(id);
        (result->IsRelevant() ? relevant : remediated).insert(id);
    }
}

// Makes one row for each reportable action of the computer's database that has a result for this
// computer; actions without one are left out.
void GetComputerActionResults(WebReportsDataContext& context, const ComputerIdentity& computer,
                              WebReportsObjectList<WebReportsActionWithStatus>& actions) {
    if (!AcceptsComputerDatabase(context, computer)) return;
    for (WebReportsDataContext::ActionHandle action = context.BeginActions(); !action.AtEnd(); ++action) {
        if (action.GetDatabaseID() != computer.databaseID) {
            action.SkipDatabase();
            continue;
        }
        const Action& record = *action->second;
        if (!IsReportableAction(record)) continue;
        const WebReportsDataContext::ActionResultHandle result =
            context.FindActionResult(computer.databaseID, action->first, computer.computer);
        if (result.AtEnd()) continue;
        WebReportsActionWithStatus row;
        // The row points at the store's record and at the context and owns neither, so both have
        // to outlast the list.
        row.action = &record;
        row.databaseID = computer.databaseID;
        row.context = &context;
        const std::string status = GetActionResultStatusText(*result->second, record);
        // The row type counts computers by status. With a single computer that is one status with
        // a count of 1, out of a total of 1.
        ++row.statusCounts[status];
        ++row.total;
        actions.Add(row);
    }
}

// Adds the row under the given ID if the analysis is relevant on the computer and its activation
// applies there: a master operator's applies everywhere, another operator's where the computer
// lists that operator among its client administrators. Returns whether it added the row, which the
// caller uses to decide on a second try.
bool AddAnalysisIfActivatedForComputer(WebReportsDataContext& context, std::int32_t databaseID,
                                       const ComputerIdentity& computer, const VNTPatchelID& analysis,
                                       const AnalysisRow& row, bool masterOperator, AnalysisRowMap& rows) {
    {
        // Relevance is tested first, as it is required for both kinds of activation. The block
        // ends the handle before the next look-up.
        const WebReportsDataContext::PatchelResultHandle result =
            context.FindPatchelResults(analysis, databaseID, computer.computer);
        if (result.AtEnd() || result->second.IsRelevant == 0) return false;
    }
    if (masterOperator) {
        rows[analysis].push_back(row);
        return true;
    }
    const property_result_lookup_key key{RetrievedPropertySelector("client administrators"), 0, kPageComputerFetch};
    const WebReportsDataContext::PropertyResultHandle administrators =
        context.FindPropertyResult(key, databaseID, computer.computer, kPageComputerFetch);
    // Without a reported list of administrators, an activation that is not global cannot be
    // matched to this computer.
    if (administrators.AtEnd() || !administrators->second) return false;
    // The loop runs over a member of a temporary, which stays alive as long as the loop because
    // the member is named directly. A function returning a reference to it would not ensure that.
    for (const std::string& name : MakeResultCell(*administrators->second).values) {
        if (!EqualsIgnoringCase(ConstData(name), ConstData(row.activatedBy))) continue;
        rows[analysis].push_back(row);
        // Leaves at the first match, so a name listed twice still adds one row.
        return true;
    }
    return false;
}

void GetComputerAnalyses(WebReportsDataContext& context, const ComputerIdentity& computer,
                         WebReportsObjectList<AnalysisRow>& analyses) {
    if (!AcceptsComputerDatabase(context, computer)) return;
    // Collects rows by analysis, since one analysis can have several activations and each gets a
    // row.
    AnalysisRowMap rows;
    const std::string databaseName = context.GetDatabaseName(computer.databaseID);
    for (WebReportsDataContext::AnalysisHandle activation = context.BeginAnalyses(); !activation.AtEnd();
         ++activation) {
        if (activation.GetDatabaseID() != computer.databaseID) {
            activation.SkipDatabase();
            continue;
        }
        const AnalysisActivation& record = activation->second;
        if (!record.IsActive()) continue;
        // The activation refers to its analysis by a reference that has to be translated for this
        // database before it can be looked up.
        const VNTPatchelID analysis = context.TranslateReferenceForDatabase(computer.databaseID, record);
        AnalysisRow row;
        {
            const WebReportsDataContext::PatchelHandle found =
                context.FindPatchelInDatabase(analysis, computer.databaseID);
            // AtEnd is tested first because the other two conditions read the record. The continue
            // goes on with the next activation, not just out of the block.
            if (found.AtEnd() || (found->GetFlags() & VNTPatchel::IsDeletedFlag) != 0 ||
                !found.GetCursor().CurrentFlags())
                continue;
            row.siteName = context.GetSiteRecordDisplayName(*found);
        }
        // Used twice: to fill the activation's row and, below, to decide whether the client
        // administrators matter.
        const bool master = context.IsGlobalActivation(computer.databaseID, record);
        WebReportsAnalysis activationRow;
        WebReportsDataContext::FillActivationRow(record, activation->first, master, activationRow);
        row.name = activationRow.name;
        row.databaseID = computer.databaseID;
        row.activatedBy = activationRow.issuer;
        // An activation without an issue time leaves the row's time as it was created. Otherwise
        // the time is moved to the local offset before formatting: 12:00 at offset zero shows as
        // 14:00 where the local offset is two hours.
        if (activationRow.hasIssueTime) {
            ZonedTime local = activationRow.issueTime;
            local.ConvertToOffset(GetLocalUTCOffset());
            row.activationTime = FormatLongDateTime(local);
        }
        row.status = ActivationStatusText(activationRow.status);
        row.siteLinkName = context.GetSiteDisplayName(analysis.Site);
        row.number = static_cast<std::uint32_t>(analysis.ID);
        row.activationNumber = activation->first;
        // The analysis's own ID is tried first. If that adds the row, the second try is skipped,
        // so an activation gives at most one row.
        if (AddAnalysisIfActivatedForComputer(context, computer.databaseID, computer, analysis, row, master, rows))
            continue;
        // The second try looks for results under the action site's ID with the activation's
        // number: activation 42 is looked up as number 42 of that site. The row still names and
        // links the analysis itself; the other ID serves for the look-up and the grouping.
        const VNTPatchelID copy{context.GetActionSiteIDOfDatabase(databaseName),
                                static_cast<std::int32_t>(activation->first)};
        AddAnalysisIfActivatedForComputer(context, computer.databaseID, computer, copy, row, master, rows);
    }
    // The rows come out grouped by the ID they were added under; the order shown on the page is
    // set later, when the section sorts them.
    for (const auto& [analysis, list] : rows)
        for (const AnalysisRow& row : list) analyses.Add(row);
}

void GetComputerComments(WebReportsDataContext& context, const ComputerIdentity& computer,
                         WebReportsObjectList<Comment>& comments) {
    const WebReportsDataContext::ComputerCommentHandle found =
        context.FindComputerComments(computer.computer, computer.databaseID);
    // No entry for the computer simply leaves the list empty, and the section is still written.
    if (found.AtEnd()) return;
    // Deleted comments are still in the store with a mark, so they have to be left out here.
    for (const auto& [row, comment] : found->second)
        if (!comment.IsDeleted) comments.Add(comment);
}
