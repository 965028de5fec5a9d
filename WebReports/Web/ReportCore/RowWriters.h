#pragma once
// The row writers of the shared result tables: one per kind of object. Each
// writes one striped cell per column of the table's column list, by the
// column's kind (the kind numbers below), and an empty cell for a kind it does
// not know. The pages gather the rows' fields from the stores; every text of
// a user or a database is escaped where it is written.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Database/Queries/Computers/Comments.h"
#include "Sharewell/Time/Date.h"
#include "WebReports/Data/StoreWalks/PageRows.h"
#include "WebReports/Web/ReportCore/ObjectList.h"
#include "WebReports/Web/ReportCore/ResultTables.h"

class ScheduledActivity;
class WebReportsUser;

// Column kinds (the numbers the pages and the row writers agree on).
namespace ColumnKind {
inline constexpr std::int32_t kName = 0;
inline constexpr std::int32_t kNameWithCheckbox = 1;
inline constexpr std::int32_t kDatabase = 2;
inline constexpr std::int32_t kPercentageOrProperty = 3;
// The computer tables (their row writer writes fixed cells; the kinds sort).
inline constexpr std::int32_t kComputerName = 4;
inline constexpr std::int32_t kComputerID = 5;
inline constexpr std::int32_t kLastReportTime = 6;
inline constexpr std::int32_t kPatchelID = 7;
inline constexpr std::int32_t kPatchelName = 8;
inline constexpr std::int32_t kSiteName = 9;
inline constexpr std::int32_t kAffected = 10;
inline constexpr std::int32_t kRemediated = 11;
inline constexpr std::int32_t kDeployedActions = 12;
inline constexpr std::int32_t kCategory = 13;
inline constexpr std::int32_t kDownloadSize = 14;
inline constexpr std::int32_t kSource = 15;
inline constexpr std::int32_t kSourceID = 16;
inline constexpr std::int32_t kReleaseDate = 17;
inline constexpr std::int32_t kSeverity = 18;
inline constexpr std::int32_t kCVE = 19;
inline constexpr std::int32_t kSANS = 20;
inline constexpr std::int32_t kActivationStatus = 21;
inline constexpr std::int32_t kAdministrableComputers = 22;
inline constexpr std::int32_t kActionID = 24;
inline constexpr std::int32_t kOperator = 25;
inline constexpr std::int32_t kStartTime = 26;
inline constexpr std::int32_t kSourceName = 27;
inline constexpr std::int32_t kActionStatus = 28;
inline constexpr std::int32_t kStatusCount = 29;
inline constexpr std::int32_t kReported = 30;
inline constexpr std::int32_t kType = 31;
inline constexpr std::int32_t kCreator = 32;
inline constexpr std::int32_t kEditLink = 33;
inline constexpr std::int32_t kCount = 35;
inline constexpr std::int32_t kNextTimeOrDate = 36;
inline constexpr std::int32_t kRunningClient = 37;
inline constexpr std::int32_t kCreationTime = 38;
inline constexpr std::int32_t kLastLogin = 39;
inline constexpr std::int32_t kCustomContent = 40;
inline constexpr std::int32_t kEmail = 41;
inline constexpr std::int32_t kOptions = 42;
inline constexpr std::int32_t kRelevantPerComputer = 43;
inline constexpr std::int32_t kAffectedHistory = 44;
inline constexpr std::int32_t kRegressed = 45;
inline constexpr std::int32_t kNumber = 46;
inline constexpr std::int32_t kExpireTime = 47;
inline constexpr std::int32_t kPeriod = 48;
inline constexpr std::int32_t kCheckbox = 49;
inline constexpr std::int32_t kFavorite = 50;
inline constexpr std::int32_t kCopyLink = 51;
}  // namespace ColumnKind

// ---- Stored reports ----
struct StoredReportRow {
    std::optional<std::int32_t> siteID;  // a report a site provides
    std::string siteDisplayName;
    std::int32_t reportID = 0;
    std::string name;
    std::int32_t type = 0;  // 0 template, 1 external, 2 custom
    std::string category;
    std::string source;
    std::string url;  // of an external report
    std::string owner;
    bool isPublic = false;
};
using ReportIdentity = std::pair<std::optional<std::int32_t>, std::int32_t>;  // site, report number
// The fields a stored or site report's cells show.
StoredReportRow MakeStoredReportRow(WebReportsDataContext& context, const WebReport& report);
// What the report lists' cells get besides the table: the user (who may
// edit which reports) and the user's favourites.
struct StoredReportCells {
    const ReportTableContext& table;
    const WebReportsUser& user;
    const std::set<ReportIdentity>& favourites;
};
// The report lists' columns: 0 the name (a link to the report, an
// external report's own address unless it is a script; with its
// description's "[?]" in the normal output), 1 the same after a check box,
// 9 the site, 13 the category, 15 the source, 32 the creator of a public
// report, 33 the edit (or rename) link for the owner or an administrator,
// 50 whether it is a favourite with the link that changes it (through the
// page's script SubmitFavoriteForm(page, identifier), which posts the change
// with the login's form token), 51 the copy link. They sort as
// CompareWebReportsByColumn (ObjectList.h).
using StoredReportTable = ColumnTable<WebReport, StoredReportCells>;
const StoredReportTable& StoredReportColumns();

// ---- Scheduled activities (the display name comes from the activity pages) ----
struct ScheduledActivityCells {
    const ReportTableContext& table;
    std::function<std::string(const ScheduledActivity&)> displayName;
};
// The activity list's columns: 49 the choice box, 46 "ID" and 0 "Name"
// (links to the activity), 32 "Creator", 31 "Type", 42 "Options", 26 "Start
// Time", 47 "Expire Time" ("None" when it never expires), 36 "Next Time"
// ("Disabled", "Expired", "On Refresh" or "None" when it has none), 48
// "Period"; a disabled activity's cells in italics. They sort by the
// numbers, the creators as sort texts, the types, the display names as
// sort texts, the outputs' texts as sort texts, the start and expiry times,
// the next times (an expired activity after those that are not, expired
// ones equal) and the periods; any other kind compares equal. The sort
// needs the display names: the page gives them as the sort's extras.
using ScheduledActivityTable = ColumnTable<ScheduledActivity, ScheduledActivityCells>;
const ScheduledActivityTable& ScheduledActivityColumns();
// The display names the activity list sorts by, each looked up once per sort.
class ScheduledActivitySortNames : public RowSortExtras {
public:
    explicit ScheduledActivitySortNames(std::function<std::string(const ScheduledActivity&)> displayName)
        : displayName_(std::move(displayName)) {}
    const std::string& Of(const ScheduledActivity& activity) const;

private:
    std::function<std::string(const ScheduledActivity&)> displayName_;
    mutable std::map<std::int32_t, std::string> names_;
};

// ---- Users, contacts, comments ----
// The comment tables of an object of one database (the operator links name
// the database): 0 "Operator" (a link to the operator), 36 "Time" (at the
// server's offset), 3 "Comment"; they sort by the operators' names byte by
// byte, the times and the texts as sort texts, any other kind
// UnknownColumnException.
struct CommentCells {
    const ReportTableContext& table;
    std::string databaseName;
};
using CommentTable = ColumnTable<Comment, CommentCells>;
const CommentTable& CommentColumns();
// The three, in that order.
ReportColumnList CommentTableColumns();

// ---- Actions and analyses ----
struct AnalysisRow {
    std::string name;
    std::string siteName;
    std::int32_t databaseID = 0;
    std::string activatedBy;
    std::string activationTime;
    std::string status;
    std::string siteLinkName;  // the analysis's site name for its identifier
    std::uint32_t number = 0;
    std::uint32_t activationNumber = 0;
};
// A computer's analyses: 0 "Name" (a link to the analysis's page), 9
// "Sitename", 2 "Database", 25 "Activated By" (a link to the operator), 26
// "Time Activated", 21 "Status". They sort by the names, the site names,
// the activating operators, the activation times and the status texts, all
// as sort texts; any other kind UnknownColumnException.
using ComputerAnalysisTable = ColumnTable<AnalysisRow, ReportTableContext>;
const ComputerAnalysisTable& ComputerAnalysisColumns();
int CompareRowsByColumn(const AnalysisRow& a, const AnalysisRow& b, const RowSortContext& context,
                        const ReportColumn& column);

// ---- Patchels, components, property values ----
struct PatchelRowFields {
    std::int32_t contentType = 0;  // 0 Patchel, 1 Task, 2 Baseline
    std::uint32_t id = 0;
    std::string name;
    std::string siteDisplayName;
    std::optional<std::string> category;
    std::optional<std::int64_t> downloadSize;
    std::optional<std::string> source;
    std::optional<std::string> sourceID;
    std::optional<std::string> releaseDate;  // already in the short date form
    std::optional<std::string> severity;
    std::optional<std::string> cve;
    std::optional<std::string> sans;
};
struct PatchelCounts {
    std::uint32_t affected = 0;
    std::uint32_t remediated = 0;
    std::uint32_t openActions = 0;
};
// One row of a Patchel list: the Patchel's fields (nullopt when the stores
// do not hold it) and what the page counted for it; for the sort besides,
// the site name the Patchel records (else its site's display name) and its
// release date.
struct PatchelListRow {
    std::optional<PatchelRowFields> fields;
    PatchelCounts counts;
    std::string siteSortName;
    std::optional<Date> releaseDate;
};
// The Patchel lists' cells: 7 the ID and 8 the name (links to the Patchel,
// Task or Baseline), 9 the site, 10 affected and 11 remediated computers and
// 12 deployed actions (for a Patchel links to them, for a Task or a
// Baseline to itself), and the optional fields 13 to 20 (a download size of
// 0 or less "<no download>"); a Patchel the stores do not hold gives the
// single cell "<Patchel not found.>". The pages name the ID column by its
// kind of content. Ascending by a column kind: 8 names and 9 the site sort
// names as sort texts, 7 IDs as unsigned numbers, 10 to 12 the counts (as
// the page counted them, signed), 13, 15, 16, 19 and 20 optional texts
// (present ones in byte order, missing ones after them), 14 download sizes
// and 17 release dates (missing ones after the others), 18 severity ranks
// ("Critical" 4 down to "Low" 1, any other text 0; two texts of rank 0 as
// sort texts); a row without fields equals every row, any other kind
// compares equal. The lists sort the Patchels' identities through these
// (PatchelList.h in Pages/PatchelTables/, each row made once per sort).
using PatchelTable = ColumnTable<PatchelListRow, ReportTableContext>;
const PatchelTable& PatchelColumns();

// A baseline component: its number, its name (a link when its Patchel is in
// the stores), and how many computers it applies to.
struct ComponentRow {
    std::uint32_t number = 0;
    std::string name;
    std::optional<PatchelRowFields> patchel;
    std::uint32_t applicable = 0;
    std::uint32_t other = 0;
    std::uint32_t unknown = 0;
};
// The components' columns: 46 "Number", 0 "Component Name", 10
// "Applicable Computer Count" ("applicable/applicable + other", with the
// unknown count when there are some), sorted by number, name and
// applicable count; any other kind UnknownColumnException.
using ComponentTable = ColumnTable<ComponentRow, ReportTableContext>;
const ComponentTable& ComponentColumns();

// One value of a single analysis's property: the value, its computers and
// their share; the links lead to the computers with the value.
struct PropertyValueRow {
    std::string value;
    std::uint32_t count = 0;
    std::uint32_t total = 0;
    std::string computersAddress;  // the page's address of the computers with the value
};
// Their columns: 0 the value, 35 the count and 3 the share of the
// computers; the value and the count link to the computers with the value
// ("Multiple Results" links only its count). They sort by the values as
// sort texts and by the counts; any other kind UnknownColumnException.
using PropertyValueTable = ColumnTable<PropertyValueRow, ReportTableContext>;
const PropertyValueTable& PropertyValueColumns();
