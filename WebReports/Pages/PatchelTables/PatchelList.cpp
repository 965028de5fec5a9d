/*
 * Builds, sorts and writes the Patchel list. PreparePatchelList chooses the columns and fills the
 * list in sorted order, reusing an order kept under a key made of the kind, the sort and a digest
 * of the Patchels and their counts. For a new key it reads each Patchel once into
 * PatchelListTables, whose rows CompareRowsByColumn then compares. WritePatchelListTable runs
 * afterwards on the prepared list and looks up fields again for the rows it writes, since only
 * identities are kept.
 */
#include "WebReports/Pages/PatchelTables/PatchelList.h"

#include <cstdio>

#include "Sharewell/Format/LocalizedTexts.h"
#include "Store/Patchel/VNTPatchel.h"
#include "WebReports/Base/ReportProgress/ProgressRegistry.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/KeptByDataState.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

// The optional field columns: kinds 13 to 20, the field codes 3 to 10, each
// shown when the user's setting "FP" + its name is on (the settings' names,
// kept as users stored them); their headings are the column table's.
struct FieldColumn {
    std::int32_t kind;
    const char* setting;
};
// The order of the entries is the order in which the columns appear. The setting text is part of
// the stored setting's name, so changing it would lose the users' choices.
constexpr FieldColumn kFieldColumns[] = {
    {ColumnKind::kCategory, "Category"},
    {ColumnKind::kDownloadSize, "Download Size"},
    {ColumnKind::kSource, "Source"},
    {ColumnKind::kSourceID, "Source ID"},
    {ColumnKind::kReleaseDate, "Source Release Date"},
    {ColumnKind::kSeverity, "Source Severity"},
    {ColumnKind::kCVE, "CVE"},
    {ColumnKind::kSANS, "SANS"},
};

// A function-local static is built at the first call and lives until the program ends, so all
// requests share one store of orders.
KeptByDataState<std::vector<VNTPatchelID>>& KeptPatchelListOrders() {
    static KeptByDataState<std::vector<VNTPatchelID>> kept(64);
    return kept;
}

// The Patchels of a list as a short text: their number and a digest of
// their identities and of the counts the list was given for them (FNV-1a):
// the order by a count depends on them.
std::string DescribePatchelSet(const VNTPatchelIDSet& patchels, const PatchelCountMaps& counts) {
    std::uint64_t hash = 14695981039346656037ull;
    const auto mix = [&](std::uint32_t value) {
        // The value is mixed one byte at a time, lowest first: 0x01020304 goes in as 04, 03, 02,
        // 01. Each byte is combined by XOR before the multiplication, so the position of a byte
        // affects the result.
        for (int byte = 0; byte < 4; ++byte) {
            hash ^= (value >> (8 * byte)) & 0xff;
            hash *= 1099511628211ull;
        }
    };
    for (const VNTPatchelID& id : patchels) {
        mix(static_cast<std::uint32_t>(id.Site));
        mix(static_cast<std::uint32_t>(id.ID));
        // Three values are mixed for each Patchel, whether or not the maps hold them, so that a
        // count cannot be taken for one of another map. A missing count goes in as 0xffffffff and
        // so differs from a stored 0, although both sort as 0; the cost is at most one more sort.
        for (const PatchelCountMap* map : {&counts.affected, &counts.remediated, &counts.deployedActions}) {
            const auto found = map->find(id);
            mix(found == map->end() ? 0xffffffffu : static_cast<std::uint32_t>(found->second));
        }
    }
    return std::to_string(patchels.size()) + "/" + std::to_string(hash);
}

// Uses find because the map is const and indexing would have to insert; a Patchel that was not
// counted reads as 0.
std::int32_t CountOf(const PatchelCountMap& counts, const VNTPatchelID& id) {
    const auto found = counts.find(id);
    return found == counts.end() ? 0 : found->second;
}

}  // namespace

// No zeros are padded in: month 7, day 3 and year 2005 give "7/3/2005". The text is for display,
// as it does not sort by date.
std::string FormatLocaleDate(const Date& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d/%d", date.month, static_cast<int>(date.day), date.year);
    return text;
}

PatchelListEntry MakePatchelListEntry(WebReportsDataContext& context, const VNTPatchel& patchel) {
    PatchelListEntry entry;
    PatchelRowFields& fields = entry.fields;
    fields.contentType = static_cast<std::int32_t>(patchel.GetKind());
    fields.id = static_cast<std::uint32_t>(patchel.GetID());
    fields.name = patchel.GetName();
    // Two site names are kept: this one is for links, and siteRecordName below is the one the sort
    // uses.
    fields.siteDisplayName = context.GetSiteDisplayName(patchel.GetSiteID());
    fields.category = patchel.GetCategory();
    fields.downloadSize = patchel.GetDownloadSize();
    fields.source = patchel.GetSource();
    fields.sourceID = patchel.GetSourceID();
    if (patchel.GetSourceReleaseDate()) fields.releaseDate = FormatLocaleDate(*patchel.GetSourceReleaseDate());
    fields.severity = patchel.GetSourceSeverity();
    fields.cve = patchel.GetCVEHeader();
    fields.sans = patchel.GetSANSHeader();
    entry.siteRecordName = context.GetSiteRecordDisplayName(patchel);
    // The date is kept beside its text for sorting, because as text "10/1/2005" would come before
    // "9/1/2005".
    entry.releaseDate = patchel.GetSourceReleaseDate();
    return entry;
}

// Returns a reference into an unordered_map, which stays valid when later rows are inserted.
// CompareRowsByColumn relies on this, as it holds two such references at once. The function is
// const but fills rows_, so one table object belongs to one sort.
const PatchelListRow& PatchelListTables::RowOf(const VNTPatchelID& id) const {
    const auto kept = rows_.find(id);
    if (kept != rows_.end()) return kept->second;
    // The row is inserted before the entry is looked up, so a Patchel without an entry keeps a
    // default row, without its counts, and the search is not repeated at its next comparison.
    PatchelListRow& row = rows_[id];
    const auto entry = entries.find(id);
    if (entry == entries.end()) return row;
    row.fields = entry->second.fields;
    row.siteSortName = entry->second.siteRecordName;
    row.releaseDate = entry->second.releaseDate;
    row.counts = PatchelCounts{static_cast<std::uint32_t>(CountOf(counts.affected, id)),
                               static_cast<std::uint32_t>(CountOf(counts.remediated, id)),
                               static_cast<std::uint32_t>(CountOf(counts.deployedActions, id))};
    return row;
}

int CompareRowsByColumn(const VNTPatchelID& a, const VNTPatchelID& b, const RowSortContext& context,
                        const ReportColumn& column) {
    // The sort context must have been made with a PatchelListTables as its extras;
    // PreparePatchelList passes one to the sort.
    const PatchelListTables& tables = context.GetExtras<PatchelListTables>();
    return PatchelColumns().CompareRows(tables.RowOf(a), tables.RowOf(b), context, column);
}

void AddPatchelFieldColumns(const WebReportsUser& user, ReportColumnList& columns) {
    // The setting name is plain concatenation, "FP" and "Category" giving "FPCategory".
    for (const FieldColumn& field : kFieldColumns)
        if (user.IsSettingOn(std::string("FP") + field.setting)) PatchelColumns().Add(columns, field.kind);
}

void PreparePatchelList(WebReportsDataContext& context, const VNTPatchelIDSet& patchels, const WebReportsUser& user,
                        const ColumnSortOrder& order, const PatchelCountMaps& counts,
                        WebReportsObjectList<VNTPatchelID>& list, ReportColumnList& columns, std::int32_t kind) {
    // The headings are the column table's; the identity's names what the
    // list holds.
    const PatchelTable& table = PatchelColumns();
    // Columns are appended to what the caller passes in, and the order of these calls is the order
    // on the page.
    table.Add(columns, ColumnKind::kPatchelName);
    table.Add(columns, ColumnKind::kSiteName);
    if (kind == kPatchelListKindTask) table.Add(columns, ColumnKind::kPatchelID, LocalizeText("Task ID"));
    if (kind == kPatchelListKindPatchel) table.Add(columns, ColumnKind::kPatchelID, LocalizeText("Patchel ID"));
    if (kind == kPatchelListKindBaseline) table.Add(columns, ColumnKind::kPatchelID, LocalizeText("Baseline ID"));
    for (const std::int32_t counted : {ColumnKind::kAffected, ColumnKind::kRemediated, ColumnKind::kDeployedActions})
        table.Add(columns, counted);
    // Tasks and Baselines never get the optional fields, whatever the user switched on.
    if (kind == kPatchelListKindPatchel) AddPatchelFieldColumns(user, columns);
    // The order is kept for the sessions' state, the Patchels listed and the
    // sort: the same list asked again (a page of All Patchels, another page
    // of one computer's) is not sorted again.
    const RowSortContext sorting{context, order, columns};
    // Everything the order depends on within the request has to be part of this key; the context
    // is passed separately for the state of the data. The counts matter because a sort by a count
    // column would otherwise return an order made for other numbers.
    const std::string key =
        std::to_string(kind) + "\n" + sorting.OrderKey() + "\n" + DescribePatchelSet(patchels, counts);
    // The shared pointer keeps the vector alive while the loop below reads it, even if the kept
    // order is replaced meanwhile.
    const std::shared_ptr<const std::vector<VNTPatchelID>> sorted = KeptPatchelListOrders().Get(context, key, [&] {
        // Each row's fields are read once, so the sort does not go back to
        // the stores for every comparison.
        PatchelListTables tables(counts);
        WebReportsObjectList<VNTPatchelID> rows;
        for (const VNTPatchelID& id : patchels) {
            rows.Add(id);
            const WebReportsDataContext::PatchelHandle found = context.FindPatchel(id);
            // A Patchel that is not found stays in the list without an entry, so the list has as
            // many rows as the set has identities.
            if (!found.AtEnd()) tables.entries.emplace(id, MakePatchelListEntry(context, *found));
        }
        // This context differs from the one used for the key by the tables, which the comparison
        // needs.
        rows.Sort(RowSortContext{context, order, columns, &tables});
        // Only the identities leave the lambda. The tables refer to the caller's counts and must
        // not be kept beyond this call.
        std::vector<VNTPatchelID> ids;
        ids.reserve(rows.Size());
        for (std::size_t i = 0; i < rows.Size(); ++i) ids.push_back(rows.At(i));
        return ids;
    });
    for (const VNTPatchelID& id : *sorted) list.Add(id);
    // The view is built once all identities are in, already in their final order.
    list.BuildView();
}

void WritePatchelListTable(const PatchelRowContext& context, std::int32_t page,
                           const WebReportsObjectList<VNTPatchelID>& list, ReportProgress& progress,
                           std::string_view prefix, std::string_view singularItem, std::string_view pluralItem) {
    const ReportTableContext& table = context.table;
    // Each row's fields and counts are looked up as it is written, for the
    // rows on the page only.
    const auto rows = ResultRows<PatchelListRow>::Made(list, [&context](const VNTPatchelID& id) {
        // The sort name and the date are left out of this row, since the list arrives sorted. For
        // a Patchel that is not found the fields stay at their defaults, but the counts are still
        // filled in.
        PatchelListRow row;
        const WebReportsDataContext::PatchelHandle found = context.table.dataContext.FindPatchel(id);
        if (!found.AtEnd()) row.fields = MakePatchelListEntry(context.table.dataContext, *found).fields;
        row.counts = PatchelCounts{static_cast<std::uint32_t>(CountOf(context.counts.affected, id)),
                                   static_cast<std::uint32_t>(CountOf(context.counts.remediated, id)),
                                   static_cast<std::uint32_t>(CountOf(context.counts.deployedActions, id))};
        return row;
    });
    WriteResultTable(table.writer,
                     {context.user, table.parameters, page, prefix, std::string(singularItem), std::string(pluralItem)},
                     PatchelColumns(), table.columns, table, rows, progress);
}
