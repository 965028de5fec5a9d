#pragma once
// The Patchel list that several pages show (the single computer and single
// operator pages, the Patchel, Task, Baseline and issue pages): one row per
// Patchel identity with its name and site, its ID, the counts of affected
// and remediated computers and deployed actions that the page gathered, and
// the optional fields the user switched on ("FP" + the column title set to
// "1"); sortable by every column and paged under a result count.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Database/Objects/StoreIdentities.h"
#include "Sharewell/Time/Date.h"
#include "Store/Patchel/PatchelIDs.h"
#include "WebReports/Web/ReportCore/ObjectList.h"
#include "WebReports/Web/ReportCore/ResultTables.h"
#include "WebReports/Web/ReportCore/RowWriters.h"

class ReportProgress;
class ResultPager;
class VNTPatchel;
class WebReportsUser;

// Kinds of Patchel objects as the lists take them from their callers.
inline constexpr std::int32_t kPatchelListKindPatchel = 0;
inline constexpr std::int32_t kPatchelListKindTask = 1;
inline constexpr std::int32_t kPatchelListKindBaseline = 2;

using PatchelCountMap = std::unordered_map<VNTPatchelID, std::int32_t>;

// What a page counted per Patchel: computers it is relevant on, computers
// it was relevant on and no longer is, actions taken from it.
struct PatchelCountMaps {
    PatchelCountMap affected{100};
    PatchelCountMap remediated{100};
    PatchelCountMap deployedActions{100};
};

// The fields of a Patchel that its list row shows and sorts by, taken from
// the store once per row.
struct PatchelListEntry {
    PatchelRowFields fields;
    std::string siteRecordName;  // its own site name when it records one, else its site's display name
    std::optional<Date> releaseDate;
};

// The row type's look-up tables: the counts and the fields of each row's
// Patchel (a Patchel the stores no longer hold has none and compares equal
// to every row).
struct PatchelListTables : RowSortExtras {
    explicit PatchelListTables(const PatchelCountMaps& pageCounts) : counts(pageCounts) {}
    const PatchelCountMaps& counts;
    std::unordered_map<VNTPatchelID, PatchelListEntry> entries;

    // The list row of a Patchel (its fields and counts), made at its first
    // comparison and kept for the rest of the sort.
    const PatchelListRow& RowOf(const VNTPatchelID& id) const;

private:
    mutable std::unordered_map<VNTPatchelID, PatchelListRow> rows_;
};

// Ascending by a column kind, through the list's column table
// (PatchelColumns, RowWriters.h): the identities' rows compared, a count
// the maps lack as 0.
int CompareRowsByColumn(const VNTPatchelID& a, const VNTPatchelID& b, const RowSortContext& context,
                        const ReportColumn& column);

// The fields of a list row of a stored Patchel: the link site is its site's
// display name (the identity its pages are reached by).
PatchelListEntry MakePatchelListEntry(WebReportsDataContext& context, const VNTPatchel& patchel);
// The date in the short date form of the pages (month/day/year).
std::string FormatLocaleDate(const Date& date);

// Appends the optional field columns 13 to 20 the user switched on.
void AddPatchelFieldColumns(const WebReportsUser& user, ReportColumnList& columns);

// Builds the columns (8 "Name", 9 "Sitename", 7 "Task ID" / "Patchel ID" /
// "Baseline ID" by kind (none for another kind), 10 "Affected Computers", 11
// "Remediated Computers", 12 "Deployed Actions", and for Patchels the
// user's optional fields), adds every identity of the set in its order and
// sorts the list.
void PreparePatchelList(WebReportsDataContext& context, const VNTPatchelIDSet& patchels, const WebReportsUser& user,
                        const ColumnSortOrder& order, const PatchelCountMaps& counts,
                        WebReportsObjectList<VNTPatchelID>& list, ReportColumnList& columns, std::int32_t kind);

// What the rows of a Patchel list are written with.
struct PatchelRowContext {
    ReportTableContext table;
    const WebReportsUser& user;
    const PatchelCountMaps& counts;
};

// The table: its head (result count and sortable headings), the rows of
// the page shown (a Patchel the stores no longer hold gives the single cell
// "<Patchel not found.>"), one progress step per row, its end and the
// paging controls.
void WritePatchelListTable(const PatchelRowContext& context, std::int32_t page,
                           const WebReportsObjectList<VNTPatchelID>& list, ReportProgress& progress,
                           std::string_view prefix, std::string_view singularItem, std::string_view pluralItem);
