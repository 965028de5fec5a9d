/*
 * Turns stored analyses and their activations into the rows, computer lists and property results
 * that report pages show. For a single analysis, ResolveAnalysis fills the row and decides whether
 * computers may be collected; ResultKeys and WalkRelevantComputers then find them, and the two
 * public collectors differ in how they store the results. For lists, GatherAnalysisRows walks the
 * activations first and adds the analyses without one afterwards. Both paths ask
 * IsActivationVisibleToUser. They share the request's data context, whose restriction filter
 * ResolveAnalysis may narrow, so resolving one row can change what later calls on that context
 * see.
 */
#include "WebReports/Pages/AnalysisReports/AnalysisRows.h"

#include <set>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Time/Clock.h"
#include "Store/Analysis/AnalysisStore.h"
#include "Store/Patchel/VNTPatchel.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/ReportProgress/ProgressRegistry.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/AnalysisCursors.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Web/Html/ReportLinks.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ResultTables.h"
#include "WebReports/Web/ReportCore/RowWriters.h"

namespace {

void LogDebug(const char* text) {
    if (LogManager::IsLogEnabled("debug")) LogStream("debug") << text;
}

std::string LowerCase(std::string text) {
    for (char& c : text) c = AsciiLower(c);
    return text;
}

// The caller must pass the prefix already in lower case, since just the text is lowered here. A
// text shorter than the prefix is no error: with the prefix "bes ", "BES Audit" is cut to "BES "
// and matches, while "BE" stays "be" and does not.
bool BeginsWithIgnoringCase(const std::string& text, const std::string& lowerPrefix) {
    return lowerPrefix.empty() || LowerCase(text.substr(0, lowerPrefix.size())) == lowerPrefix;
}

// Rows without an issue time share the default Instant, so they compare equal to one another and
// sort as one block.
Instant LocalActivationTime(const WebReportsAnalysis& row) {
    return row.hasIssueTime ? Instant::FromZonedTime(row.issueTime) : Instant();
}

// What resolving a row found: the analysis's property IDs in its order and
// the activation shown, when the row's computers are to be collected.
struct ResolvedAnalysis {
    RetrievedPropertyIDSet properties;
    std::uint32_t activation = 0;
    // Stays false on each early return of ResolveAnalysis. The activation number above is set
    // together with it, so it means something only when this is true.
    bool collect = false;
};

// Fills the row from the store for its activation; collect is set when the
// activation is active and the user may see it.
ResolvedAnalysis ResolveAnalysis(WebReportsDataContext& context, WebReportsAnalysis& row) {
    // The row is filled in stages, and an early return keeps what was found up to then. An unknown
    // site leaves the row as it came, a deleted analysis changes its status alone, and an analysis
    // without a usable activation still gets its name, site and property IDs.
    ResolvedAnalysis resolved;
    if (!context.AcceptsDatabase(row.databaseID)) return resolved;
    const std::optional<std::int32_t> site = context.FindSiteByDisplayName(row.siteName);
    if (!site) return resolved;
    const VNTPatchelID id{*site, static_cast<std::int32_t>(row.analysisID)};
    const WebReportsDataContext::PatchelHandle patchel = context.FindPatchelInDatabase(id, row.databaseID);
    if (patchel.AtEnd()) return resolved;
    if (patchel->IsDeleted()) {
        row.status = ActivationStatus::Deleted;
        return resolved;
    }
    row.name = patchel->GetName();
    row.siteDisplayName = context.GetSiteRecordDisplayName(*patchel);
    resolved.properties = patchel->GetAnalysisPropertyIDs();
    // -1 stands for "no activation chosen". The number found is written back to the row, so the
    // caller learns which activation was taken; a stored 0 counts as none and leaves -1 in place.
    if (row.activationNumber == -1) {
        const WebReportsDataContext::PatchelAnalysisHandle first = context.FindPatchelAnalysis(id, row.databaseID);
        if (first.AtEnd() || *first == 0) return resolved;
        row.activationNumber = static_cast<std::int32_t>(*first);
    }
    const WebReportsDataContext::AnalysisHandle found =
        context.FindAnalysis(static_cast<std::uint32_t>(row.activationNumber), row.databaseID);
    if (found.AtEnd()) return resolved;
    const AnalysisActivation& activation = found->second;
    const bool global = context.IsGlobalActivation(row.databaseID, activation);
    const std::string issuer =
        activation.GetSMIMEFields().HasIssuer() ? activation.GetSMIMEFields().GetIssuer() : std::string();
    // This must come before the filter is narrowed below, because it judges the issuer by that
    // same filter. A hidden activation returns before FillActivationRow, so its issuer and status
    // do not reach the row.
    if (!IsActivationVisibleToUser(context, global, issuer)) return resolved;
    WebReportsDataContext::FillActivationRow(activation, found->first, global, row);
    // An activation that is no longer active still fills the row for display, but no computers are
    // collected for it.
    if (!activation.IsActive()) return resolved;
    if (!global && activation.GetSMIMEFields().HasIssuer()) {
        // A local activation counts only the computers its issuer administers.
        context.GetRestrictionFilter().GetComputers().properties.AddCondition(
            PropertyCondition("Client Administrators", issuer), true);
        // Runs after the condition is added, so that the visible sets are prepared from the
        // narrowed filter. The condition stays in the context's own filter after this method
        // returns.
        context.PrepareVisibleSets();
    }
    // Selectors are appended in the analysis's property order, so the row should arrive with an
    // empty property list; resolving the same row twice would list them twice. A property the
    // database does not hold is left out of the row but stays in resolved.properties.
    for (const RetrievedPropertyID& property : resolved.properties) {
        const WebReportsDataContext::AnalysisPropertyHandle stored =
            context.FindAnalysisProperty(property, row.databaseID);
        if (!stored.AtEnd()) row.properties.push_back(MakePropertySelector(context, stored->second));
    }
    resolved.activation = found->first;
    resolved.collect = true;
    return resolved;
}

// Calls back for each computer of the row's database whose result for the
// key is relevant, once per computer over both keys.
template <typename Receiver>
void WalkRelevantComputers(WebReportsDataContext& context, const WebReportsAnalysis& row, const VNTPatchelID& key,
                           std::set<std::pair<std::int32_t, ComputerID>>& seen, Receiver receive) {
    // The results for a key can come from several databases, hence the check against the row's
    // own. Relevance is tested before the computer is noted in seen: if computer 7 is irrelevant
    // under the first key and relevant under the second, it must still be reported on the second
    // walk.
    for (auto result = context.BeginPatchelResults(key); !result.AtEnd(); ++result) {
        if (result.GetDatabaseID() != row.databaseID || result->second.IsRelevant == 0) continue;
        // The caller passes the same set for both keys. A computer relevant under each is inserted
        // on the first walk, and the failed insertion on the second one skips it.
        if (!seen.emplace(result.GetDatabaseID(), result->first).second) continue;
        receive(result->first);
    }
}

// The keys the analysis's computers report under: the analysis itself and
// its activation on the database's action site.
std::vector<VNTPatchelID> ResultKeys(WebReportsDataContext& context, const WebReportsAnalysis& row,
                                     const ResolvedAnalysis& resolved) {
    // The site is dereferenced without a test, so call this only when resolved.collect is true:
    // ResolveAnalysis has then already found a site under the same name.
    const std::optional<std::int32_t> site = context.FindSiteByDisplayName(row.siteName);
    std::vector<VNTPatchelID> keys{{*site, static_cast<std::int32_t>(row.analysisID)}};
    // A database without an action site is an accepted case. The exception is swallowed and the
    // analysis's own key is returned alone; any other exception goes on to the caller.
    try {
        const std::int32_t actionSite = context.GetActionSiteIDOfDatabase(context.GetDatabaseName(row.databaseID));
        keys.push_back(VNTPatchelID{actionSite, static_cast<std::int32_t>(resolved.activation)});
    } catch (const NoSuchSiteID&) {}
    return keys;
}

// A computer that has stored nothing for the property yields a null pointer, not an exception.
// GetAnalysisComputerList keeps such nulls and GetAnalysisPropertyResults drops them.
RetrievedPropertyResultPtr ComputerResult(WebReportsDataContext& context, const RetrievedPropertyID& property,
                                          std::int32_t databaseID, ComputerID computer) {
    const WebReportsDataContext::PropertyComputerResultHandle found = context.FindPropertyComputerResult(
        property, databaseID, computer, ResultLoadFlags::LoadAtOnce | ResultLoadFlags::LoadProperty);
    return found.AtEnd() ? RetrievedPropertyResultPtr() : found->second;
}

}  // namespace

WebReportsAnalysis MakeAnalysisRow(std::string siteName, std::uint32_t analysisID, std::int32_t databaseID) {
    WebReportsAnalysis row;
    // The display name starts as a copy of the site name and has to be taken before the next line
    // moves the string away. Callers replace it once they have the site record.
    row.siteDisplayName = siteName;
    row.siteName = std::move(siteName);
    row.analysisID = analysisID;
    row.databaseID = databaseID;
    return row;
}

std::string GetAnalysisIdentifierText(const WebReportsAnalysis& row) {
    return MakeObjectIdentifier(row.siteName, row.analysisID);
}

std::string GetAnalysisStatusText(ActivationStatus status) {
    switch (status) {
        case ActivationStatus::NotActivated: return LocalizeText("Not Activated");
        case ActivationStatus::ActivatedGlobally: return LocalizeText("Activated Globally");
        case ActivationStatus::ActivatedLocally: return LocalizeText("Activated Locally");
        case ActivationStatus::Deleted: return LocalizeText("Deleted");
        default: return std::string();
    }
}

std::string GetAnalysisTimeText(const WebReportsAnalysis& row) {
    // The text is also blank when the row has no issuer, even if an issue time is set.
    if (!row.hasIssueTime || row.issuer.empty()) return std::string();
    // The conversion changes its object in place, so it works on a copy and the row keeps the time
    // as issued.
    ZonedTime local = row.issueTime;
    local.ConvertToOffset(GetLocalUTCOffset());
    return FormatDateTimeSeconds(local);
}

void GetAnalysisComputerList(WebReportsDataContext& context, WebReportsAnalysis& row,
                             std::vector<AnalysisComputerEntry>& entries) {
    LogDebug("start getting analysis computer list");
    // Resolving comes first because it completes the row even when no computer is listed, and
    // because it may narrow the filter that the computer walk should run under. Entries already in
    // the vector are kept.
    const ResolvedAnalysis resolved = ResolveAnalysis(context, row);
    if (resolved.collect) {
        std::set<std::pair<std::int32_t, ComputerID>> seen;
        for (const VNTPatchelID& key : ResultKeys(context, row, resolved)) {
            LogDebug("added computers to list");
            WalkRelevantComputers(context, row, key, seen, [&](ComputerID computer) {
                AnalysisComputerEntry entry;
                entry.name = context.GetComputerName(row.databaseID, computer);
                entry.computer = computer;
                entry.databaseID = row.databaseID;
                // A result is pushed for each property, null ones included, so results[i] belongs
                // to the i-th property ID of the analysis. Skipping a null would shift the later
                // results under the wrong property.
                for (const RetrievedPropertyID& property : resolved.properties)
                    entry.results.push_back(ComputerResult(context, property, row.databaseID, computer));
                entries.push_back(std::move(entry));
            });
        }
    }
    LogDebug("end getting analysis computer list");
}

void GetAnalysisPropertyResults(WebReportsDataContext& context, WebReportsAnalysis& row,
                                AnalysisPropertyResults& results) {
    const ResolvedAnalysis resolved = ResolveAnalysis(context, row);
    if (!resolved.collect) return;
    std::set<std::pair<std::int32_t, ComputerID>> seen;
    for (const VNTPatchelID& key : ResultKeys(context, row, resolved)) {
        WalkRelevantComputers(context, row, key, seen, [&](ComputerID computer) {
            for (const RetrievedPropertyID& property : resolved.properties) {
                const WebReportsDataContext::AnalysisPropertyHandle found =
                    context.FindAnalysisProperty(property, row.databaseID);
                if (found.AtEnd()) continue;
                RetrievedPropertyResultPtr result = ComputerResult(context, property, row.databaseID, computer);
                // The name's entry is created here, so a property for which no computer has a
                // result does not appear in the map at all. Properties with the same name share
                // one vector. As nulls are dropped, a position in it says nothing about which
                // computer the result came from.
                if (result) results[found->second.GetName()].push_back(std::move(result));
            }
        });
    }
}

// The tests run from the widest permission to the narrowest, and the issuer matters just in the
// last one. Callers pass an empty issuer for an activation that names none.
bool IsActivationVisibleToUser(WebReportsDataContext& context, bool issuedByMaster, const std::string& issuer) {
    if (issuedByMaster || WebReportsConfiguration::Instance().GetAllowAllAnalyses()) return true;
    const WebReportsFilter& filter = context.GetRestrictionFilter();
    if (!filter.IsActive()) return true;
    return IssuerPassesClientAdministratorsFilter(issuer, filter.GetComputers().properties);
}

bool IssuerPassesClientAdministratorsFilter(const std::string& issuer, const PropertyConditions& properties) {
    const PropertyCondition* condition = properties.Find("client administrators");
    if (condition == nullptr) return true;
    // With an include list of "op1", the issuer "op1" passes, while "Op1" and an empty issuer do
    // not; with the same list as an exclusion the answers are reversed. Any other mode lets the
    // issuer through.
    switch (properties.GetMode("client administrators")) {
        case kFilterInclude: return condition->values.count(issuer) != 0;
        case kFilterExclude: return condition->values.count(issuer) == 0;
        default: return true;
    }
}

void GatherAnalysisRows(WebReportsDataContext& context, const std::map<std::int32_t, VNTPatchelIDSet>& wanted,
                        const std::string& prefix, WebReportsObjectList<WebReportsAnalysis>& rows) {
    const std::string lowerPrefix = LowerCase(prefix);
    // Holds the analyses that have an active activation the user may see. The second pass reads it
    // to decide which analyses are "Not Activated".
    std::map<std::int32_t, std::set<VNTPatchelID>> activated;
    std::map<std::int32_t, ActivationRows> grouped;
    for (auto activation = context.BeginAnalyses(); !activation.AtEnd(); ++activation) {
        const AnalysisActivation& record = activation->second;
        const std::int32_t databaseID = activation.GetDatabaseID();
        // Inactive activations are passed over, so an analysis that has no others ends up in the
        // second pass as "Not Activated".
        if (!record.IsActive()) continue;
        const auto inDatabase = wanted.find(databaseID);
        if (inDatabase == wanted.end()) continue;
        const VNTPatchelID analysis = context.TranslateReferenceForDatabase(databaseID, record);
        if (inDatabase->second.count(analysis) == 0) continue;
        const bool global = context.IsGlobalActivation(databaseID, record);
        const std::string issuer =
            record.GetSMIMEFields().HasIssuer() ? record.GetSMIMEFields().GetIssuer() : std::string();
        // A hidden activation is skipped before it is noted in activated, so an analysis with
        // hidden activations alone is shown to this user as "Not Activated".
        if (!IsActivationVisibleToUser(context, global, issuer)) continue;
        // Noted before the prefix test on purpose of the second pass: for the prefix "win", an
        // analysis "Windows audit" whose visible activation is named "Audit" gets no activation
        // row, and is not listed as "Not Activated" either.
        activated[databaseID].insert(analysis);
        if (!BeginsWithIgnoringCase(record.GetName(), lowerPrefix)) continue;
        WebReportsAnalysis row = MakeAnalysisRow(context.GetSiteDisplayName(analysis.Site),
                                                 static_cast<std::uint32_t>(analysis.ID), databaseID);
        const WebReportsDataContext::PatchelHandle patchel = context.FindPatchelInDatabase(analysis, databaseID);
        if (!patchel.AtEnd()) row.siteDisplayName = context.GetSiteRecordDisplayName(*patchel);
        WebReportsDataContext::FillActivationRow(record, activation->first, global, row);
        WebReportsDataContext::AddActivationRow(grouped[databaseID], analysis, row);
    }
    // Rows are added only after the whole walk, because a later activation can still change its
    // analysis's group. They go in by ascending database ID, ahead of the rows without an
    // activation.
    for (const auto& [databaseID, analyses] : grouped)
        for (const auto& [analysis, group] : analyses)
            for (const WebReportsAnalysis& row : group) rows.Add(row);
    for (const auto& [databaseID, analyses] : wanted) {
        for (const VNTPatchelID& analysis : analyses) {
            // Indexing creates an empty set for a database in which no activation was noted, so
            // its analyses go on to the lookup below. One that is not found in the database gets
            // no row.
            if (activated[databaseID].count(analysis) != 0) continue;
            const WebReportsDataContext::PatchelHandle patchel = context.FindPatchelInDatabase(analysis, databaseID);
            if (patchel.AtEnd() || !BeginsWithIgnoringCase(patchel->GetName(), lowerPrefix)) continue;
            WebReportsAnalysis row = MakeAnalysisRow(context.GetSiteDisplayName(analysis.Site),
                                                     static_cast<std::uint32_t>(analysis.ID), databaseID);
            row.name = patchel->GetName();
            row.siteDisplayName = context.GetSiteRecordDisplayName(*patchel);
            rows.Add(row);
        }
    }
}

void WriteAnalysisInfoBox(WebReportsHTML& writer, WebReportsDataContext& context, const WebReportsAnalysis& row) {
    // The text is translated, then escaped, then made bold. Escaping last would turn the bold
    // markup itself into visible text.
    const auto label = [&](const char* text) {
        return writer.ApplyFontStyle(writer.Escaped(LocalizeText(text)), kStyleBold);
    };
    writer.StartTable("");
    writer.WriteLabelValueRow(label("Name: "), writer.Escaped(row.name));
    writer.WriteLabelValueRow(label("Sitename: "), writer.Escaped(row.siteDisplayName));
    writer.WriteLabelValueRow(label("Database: "), writer.Escaped(context.GetDatabaseName(row.databaseID)));
    writer.WriteLabelValueRow(label("Issuer: "), writer.Escaped(row.issuer));
    writer.WriteLabelValueRow(label("Time Issued: "), writer.Escaped(GetAnalysisTimeText(row)));
    writer.WriteLabelValueRow(label("Status: "), writer.Escaped(GetAnalysisStatusText(row.status)));
    writer.EndTable();
}

const AnalysisTable& AnalysisColumns() {
    using Row = WebReportsAnalysis;
    using Table = ReportTableContext;
    // Built on the first call and kept for the life of the program, which is why a reference can
    // be returned. The functions capture nothing; what belongs to a request reaches them through
    // the table or sort context.
    static const AnalysisTable columns({
        {ColumnKind::kName, "Name", true,
         [](const Table& t, const Row& row) {
             // For analysis 12 of site "Sales" the AnalysisID value is "Sales/12", before
             // ToQueryPart. The link uses siteName, not the display name, since ResolveAnalysis
             // looks the site up by siteName. An AnalysisInteger of -1 makes it take the
             // analysis's first activation.
             std::string address =
                 "/webreports?page=SingleAnalysisReport&" +
                 URLParameter::WithValue("AnalysisID", row.siteName + "/" + std::to_string(row.analysisID))
                     .ToQueryPart() +
                 "&" +
                 URLParameter::WithValue("AnalysisDB", t.dataContext.GetDatabaseName(row.databaseID)).ToQueryPart() +
                 "&" + URLParameter::WithNumber("AnalysisInteger", row.activationNumber).ToQueryPart();
             if (!t.linkParameters.empty()) address += "&" + t.linkParameters;
             return t.writer.MakeLink(address, row.name);
         },
         [](const Row& a, const Row& b, const RowSortContext&) { return CompareSortValues(a.name, b.name); }},
        {ColumnKind::kSiteName, "Sitename", true,
         [](const Table& t, const Row& row) { return t.writer.Escaped(row.siteDisplayName); },
         [](const Row& a, const Row& b, const RowSortContext&) {
             return CompareSortValues(a.siteDisplayName, b.siteDisplayName);
         }},
        {ColumnKind::kDatabase, "Database", true,
         [](const Table& t, const Row& row) { return t.writer.Escaped(t.dataContext.GetDatabaseName(row.databaseID)); },
         [](const Row& a, const Row& b, const RowSortContext& context) {
             // Compares names, not IDs, so that the order agrees with the text in the cells.
             return CompareSortValues(context.dataContext.GetDatabaseName(a.databaseID),
                                      context.dataContext.GetDatabaseName(b.databaseID));
         }},
        {ColumnKind::kOperator, "Activated By", true,
         [](const Table& t, const Row& row) {
             return row.issuer.empty()
                        ? t.writer.Spaces(1)
                        : MakeOperatorLink(t.writer.GetOutputMode(), t.linkParameters,
                                           t.dataContext.GetDatabaseName(row.databaseID), row.issuer, row.issuer);
         },
         [](const Row& a, const Row& b, const RowSortContext&) { return CompareSortValues(a.issuer, b.issuer); }},
        {ColumnKind::kStartTime, "Time Activated", true,
         [](const Table& t, const Row& row) { return t.writer.Escaped(GetAnalysisTimeText(row)); },
         [](const Row& a, const Row& b, const RowSortContext&) {
             // Compares points in time, not the formatted cell texts, and returns 0 when neither
             // is earlier.
             const Instant first = LocalActivationTime(a);
             const Instant second = LocalActivationTime(b);
             return first < second ? -1 : (second < first ? 1 : 0);
         }},
        {ColumnKind::kActivationStatus, "Status", true,
         [](const Table& t, const Row& row) { return t.writer.Escaped(GetAnalysisStatusText(row.status)); },
         [](const Row& a, const Row& b, const RowSortContext&) {
             // The order follows the translated texts, so it can differ between languages and is
             // not the order of the status codes.
             return CompareSortValues(GetAnalysisStatusText(a.status), GetAnalysisStatusText(b.status));
         }},
    });
    return columns;
}

ReportColumnList AnalysisListColumns() {
    return AnalysisColumns().Choose({ColumnKind::kName, ColumnKind::kSiteName, ColumnKind::kDatabase,
                                     ColumnKind::kOperator, ColumnKind::kStartTime, ColumnKind::kActivationStatus});
}

int CompareRowsByColumn(const WebReportsAnalysis& a, const WebReportsAnalysis& b, const RowSortContext& context,
                        const ReportColumn& column) {
    return AnalysisColumns().CompareRows(a, b, context, column);
}
