// Saved report filters in the reporting database: one row per elementary
// condition of the filter, keyed by the filter's name and owner.

#include <algorithm>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Sharewell/Base/Numerals.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ReportingStatement.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/Filters/WebReportsFilter.h"

namespace {

// Stores a report filter as flat rows and builds it back from them. WriteSavedFilter deletes the
// filter's old rows and inserts one for each value through RowWriter, inside one transaction.
// ReadSavedFilter and ReadAllSavedFilters send every fetched row through ApplyRow, which collects
// most conditions in a FilterParts, and InstallParts moves those into the filter once the rows are
// read. The Type number (1 to 7) ties the two directions together, so a number written by
// WriteSavedFilter must mean the same in ApplyRow's switch. Each public method holds connections_
// for its whole run.
constexpr const char* kInsertRow =
    "insert into SAVED_COLUMN_HEADINGS_FILTERS(FilterName, Username, Name, Value, Type, Direction, CompareType) "
    "values (?, ?, ?, ?, ?, ?, ?)";

// Mode 2 (exclude) is written as 0, every other mode as 1.
std::int32_t DirectionOf(FilterMode mode) { return mode == kFilterExclude ? 0 : 1; }

// The mode of a row of types 2 and 3.
FilterMode ModeOf(std::int32_t direction) { return direction == 0 ? kFilterExclude : kFilterInclude; }

// The Patchel conditions that are one set of values with one mode, by the
// row name they are saved under.
struct PatchelValueSet {
    // Stored in the Name column and compared exactly when read, so changing one of these texts
    // leaves rows already saved under the old text unrecognized.
    const char* name;
    // Writing reads the values and the mode through these member pointers; reading goes through
    // add instead, once per row, with true for include.
    std::set<std::string> PatchelConditions::*values;
    FilterMode PatchelConditions::*mode;
    void (PatchelConditions::*add)(const std::string&, bool);
};

// Both WriteSavedFilter and FindPatchelValueSet work from this table, so one entry covers saving
// and loading. Excluding the severities "A" and "B", for example, gives two rows named
// SeverityFilter with type 3 and direction 0, and each comes back as AddSeverity(value, false).
constexpr PatchelValueSet kPatchelValueSets[] = {
    {"SitenameFilter", &PatchelConditions::siteNames, &PatchelConditions::siteMode, &PatchelConditions::AddSite},
    {"CategoryFilter", &PatchelConditions::categories, &PatchelConditions::categoryMode,
     &PatchelConditions::AddCategory},
    {"SourceFilter", &PatchelConditions::sources, &PatchelConditions::sourceMode, &PatchelConditions::AddSource},
    {"SeverityFilter", &PatchelConditions::severities, &PatchelConditions::severityMode,
     &PatchelConditions::AddSeverity},
    {"CVEFilter", &PatchelConditions::cves, &PatchelConditions::cveMode, &PatchelConditions::AddCVE},
    {"SANSFilter", &PatchelConditions::sans, &PatchelConditions::sansMode, &PatchelConditions::AddSANS},
};

// Returns null for a name outside the table, which lets ApplyRow go on to the comment and release
// date names.
const PatchelValueSet* FindPatchelValueSet(std::string_view name) {
    for (const PatchelValueSet& set : kPatchelValueSets) {
        if (name == set.name) return &set;
    }
    return nullptr;
}

// Inserts rows for one filter, with its name and owner converted to database text once at
// construction. It keeps a reference to the database, which must therefore outlive it.
class RowWriter {
public:
    RowWriter(WebReportsODBCDatabase& database, const WebReportsFilter& filter)
        : database_(database),
          filterName_(ToDatabaseText(filter.GetName())),
          owner_(ToDatabaseText(filter.GetOwner())) {}

    void Row(std::string_view name, std::string_view value, std::int32_t type, std::int32_t direction,
             std::int32_t compare = 0) {
        // The parameters are bound by position, so these calls must stay in the order of the
        // columns in kInsertRow.
        ReportingStatement s(database_, kInsertRow);
        s.parameters.Text(filterName_);
        s.parameters.Text(owner_);
        s.parameters.Text(ToDatabaseText(name));
        s.parameters.LongText(ToDatabaseText(value));
        s.parameters.Integer(type);
        s.parameters.Integer(direction);
        // Only comment conditions pass a comparison of their own; every other row stores 0 here.
        s.parameters.Integer(compare);
        s.Execute();
    }
    void Values(std::string_view name, const std::set<std::string>& values, FilterMode mode) {
        // DirectionOf would turn the off mode into 1, and the values would come back as an include
        // condition, so a set that is off must be skipped before it is called.
        if (mode == kFilterOff) return;
        for (const std::string& value : values) Row(name, value, 3, DirectionOf(mode));
    }

private:
    WebReportsODBCDatabase& database_;
    std::string filterName_;
    std::string owner_;
};

// The rows of one filter as they are read, applied to the parts being built.
struct FilterParts {
    // Only the last report time and the directory paths are collected in here; groups and
    // properties have their own members below and are joined with them in InstallParts.
    ComputerFilter computers;
    PatchelConditions patchels;
    ValueSetCondition groups;
    ValueSetCondition sites;
    std::map<std::string, std::pair<std::string, FilterMode>> columns;  // lower-cased name -> (name, mode)
    // Shares its lower-cased keys with columns, and InstallParts looks the values up by those
    // keys. Being sets, they collapse duplicate rows into one value.
    std::map<std::string, std::set<std::string>> columnValues;
};

// Names are compared with their case, the first entry of that name decides, and a name that is not
// listed counts as not enabled.
bool IsDatabaseEnabled(WebReportsDataContext& context, const std::string& name) {
    for (const RemoteDatabaseEntry& entry : context.GetGlobalState().EnumerateRemoteDatabases()) {
        if (entry.name == name) return !entry.disabled;
    }
    return false;
}

// A row refers to a database that is not enabled: its filter is left out.
struct DisabledDatabase {};

// Applies one row. With checkDatabases set, a row that names a database which is not enabled
// throws DisabledDatabase, and the caller has to discard the whole filter, since its earlier rows
// have already been applied. Without it nothing is checked, and the database ids go to the
// caller's list, if there is one, rather than into the filter's included databases.
void ApplyRow(WebReportsDataContext& context, WebReportsFilter& filter, FilterParts& parts,
              std::vector<std::int32_t>* databases, bool checkDatabases, std::int32_t type, std::int32_t direction,
              std::int32_t compare, const std::string& name, const std::string& value) {
    PatchelConditions& p = parts.patchels;
    switch (type) {
        case 1: {
            // Tested before the filter is touched. The row holds the database's name, which is
            // turned back into an id only after this.
            if (checkDatabases && !IsDatabaseEnabled(context, value)) throw DisabledDatabase();
            const std::int32_t id = context.GetDatabaseID(value);
            filter.GetDatabases().SetActive(true);
            if (checkDatabases) filter.GetDatabases().Include(id);
            if (databases != nullptr) databases->push_back(id);
            break;
        }
        case 2: {
            const FilterMode mode = ModeOf(direction);
            // Rows whose property names differ only in case fall into one condition: "Abc"
            // followed by "ABC" gives the key "abc", the displayed name "Abc" and the values of
            // both rows.
            auto [entry, inserted] = parts.columns.try_emplace(LowerCaseName(name), name, mode);
            // try_emplace leaves an existing entry alone, so the mode is assigned separately and
            // the last row read decides it for the whole property.
            entry->second.second = mode;
            parts.columnValues[entry->first].insert(value);
            break;
        }
        case 3: {
            const bool include = direction != 0;
            if (name == "PatchelFilter") {
                std::string site;
                std::uint32_t number = 0;
                ParseObjectIdentifier(value, site, number);
                // Rows hold the site's display name, not its id. A name that no longer resolves
                // gives site id -1, and the identity stays in the condition instead of being
                // dropped.
                const std::optional<std::int32_t> siteID = context.FindSiteByDisplayName(site);
                p.AddID({siteID.value_or(-1), static_cast<std::int32_t>(number)}, include);
            } else if (const PatchelValueSet* set = FindPatchelValueSet(name))
                (p.*set->add)(value, include);
            else if (name == "PatchelCommentFilter")
                p.AddCommentCondition(value, include, static_cast<CommentMatch>(compare));
            else if (name == "SourceReleaseStartDateFilter")
                p.SetReleaseStart(Date::FromDayNumber(ParseUInt32Numeral(ConstData(value))), include);
            else if (name == "SourceReleaseEndDateFilter")
                p.SetReleaseEnd(Date::FromDayNumber(ParseUInt32Numeral(ConstData(value))), include);
            break;
        }
        case 4:
            // For this type the Direction column holds the comparison, not include or exclude, so
            // it is passed on as it is.
            parts.computers.lastReportTime = LastReportTimeCondition(ParseLeadingInteger(ConstData(value)), direction);
            break;
        case 5:
            // A path carries its own mode, so a row with a direction other than 0 or 1 adds
            // nothing. For groups and sites below, such a row leaves the common mode as it was and
            // still adds its value.
            if (direction == 1)
                parts.computers.adPaths.Add(value, kFilterInclude);
            else if (direction == 0)
                parts.computers.adPaths.Add(value, kFilterExclude);
            break;
        case 6: {
            if (checkDatabases) {
                // A group's value is an identifier whose first part is the database name; only
                // that part is needed for the check, and the full text is what gets stored.
                std::string database, rest;
                SplitObjectIdentifier(value, database, rest, true);
                if (!IsDatabaseEnabled(context, database)) throw DisabledDatabase();
            }
            if (direction == 0)
                parts.groups.mode = kFilterExclude;
            else if (direction == 1)
                parts.groups.mode = kFilterInclude;
            parts.groups.values.insert(value);
            break;
        }
        case 7:
            if (direction == 0)
                parts.sites.mode = kFilterExclude;
            else if (direction == 1)
                parts.sites.mode = kFilterInclude;
            // When checking, an unknown site drops only this value; the filter is kept, and the
            // mode set above stays.
            if (!checkDatabases || context.HasSiteNamed(value)) parts.sites.values.insert(value);
            break;
        // Rows of an unknown type are ignored, as are rows of type 3 with an unknown name.
        default: break;
    }
}

// Replaces the filter's properties, paths, groups, patchels and sites even where no row was read
// for them, so it must run once, after the last row. The database selection is not touched,
// because ApplyRow writes it straight into the filter.
void InstallParts(WebReportsFilter& filter, FilterParts& parts) {
    ComputerFilter& computers = filter.GetComputers();
    computers.properties.Clear();
    for (const auto& [key, column] : parts.columns)
        computers.properties.Add(PropertyCondition(column.first, parts.columnValues[key]), column.second);
    // Unlike the other parts, the filter's own last report time survives when the rows brought
    // neither an active condition nor one with bad parameters.
    if (parts.computers.lastReportTime.active || parts.computers.lastReportTime.badParameters)
        computers.lastReportTime = parts.computers.lastReportTime;
    computers.adPaths = parts.computers.adPaths;
    computers.groups = parts.groups;
    filter.GetPatchels() = parts.patchels;
    filter.GetSites() = parts.sites;
}

}  // namespace

// Takes the user first, while SavedFilterExists takes the filter name first. Both are plain text,
// so swapped arguments would compile and simply match other rows.
void WebReportsODBCDatabase::RemoveSavedFilter(std::string_view userName, std::string_view filterName) {
    std::lock_guard lease(connections_);
    const std::string sql = "delete from SAVED_COLUMN_HEADINGS_FILTERS WHERE FilterName = ? AND Username = ?";
    ReportingStatement s(*this, sql);
    s.parameters.Text(ToDatabaseText(filterName));
    s.parameters.Text(ToDatabaseText(userName));
    s.Execute();
}

void WebReportsODBCDatabase::RemoveSavedFiltersOfUser(std::string_view userName) {
    std::lock_guard lease(connections_);
    const std::string sql = "delete from SAVED_COLUMN_HEADINGS_FILTERS where Username = ?";
    ReportingStatement s(*this, sql);
    s.parameters.Text(ToDatabaseText(userName));
    s.Execute();
}

// A filter exists only through its condition rows, so one that was saved without any condition is
// reported as missing.
bool WebReportsODBCDatabase::SavedFilterExists(std::string_view filterName, std::string_view userName) {
    std::lock_guard lease(connections_);
    const std::string sql =
        "select distinct FilterName from SAVED_COLUMN_HEADINGS_FILTERS where FilterName = ? AND Username = ?";
    ReportingStatement s(*this, sql);
    s.parameters.Text(ToDatabaseText(filterName));
    s.parameters.Text(ToDatabaseText(userName));
    s.Execute();
    ODBCColumnReader columns(s.statement);
    return columns.Fetch();
}

void WebReportsODBCDatabase::WriteSavedFilter(WebReportsDataContext& context, const WebReportsFilter& filter) {
    std::lock_guard lease(connections_);
    // The delete and all the inserts belong to this transaction. Commit is the last step, so an
    // exception from any row leaves before the new set is committed.
    ODBCTransaction transaction(GetHandle());
    // Locks connections_ again on the same thread, so that lock has to allow nesting. The old rows
    // must go first, as the delete matches on name and owner and would take the new rows too.
    RemoveSavedFilter(filter.GetOwner(), filter.GetName());
    RowWriter rows(*this, filter);
    if (filter.GetDatabases().IsActive()) {
        std::vector<std::int32_t> included;
        filter.GetDatabases().GetIncludedDatabases(included);
        // The name is saved rather than the id, and reading maps it back with GetDatabaseID.
        for (std::int32_t id : included) rows.Row("Database", context.GetDatabaseName(id), 1, 1);
    }
    const PropertyConditions& properties = filter.GetComputers().properties;
    for (const auto& [key, condition] : properties.GetConditions()) {
        // The mode is looked up under the lower-cased name, while the row keeps the condition's
        // own spelling.
        const std::int32_t direction = DirectionOf(properties.GetMode(LowerCaseName(condition.name)));
        for (const std::string& value : condition.values) rows.Row(condition.name, value, 2, direction);
    }
    const PatchelConditions& p = filter.GetPatchels();
    for (const PatchelValueSet& set : kPatchelValueSets) rows.Values(set.name, p.*set.values, p.*set.mode);
    if (p.idMode != kFilterOff) {
        for (const PatchelIdentity& id : p.ids)
            rows.Row("PatchelFilter",
                     MakeObjectIdentifier(context.GetSiteDisplayName(id.first), static_cast<std::uint32_t>(id.second)),
                     3, DirectionOf(p.idMode));
    }
    for (const CommentCondition& comment : p.comments) {
        if (comment.mode != kFilterOff)
            rows.Row("PatchelCommentFilter", comment.text, 3, DirectionOf(comment.mode), comment.match);
    }
    // Start and end share one mode but are separate rows, so a range open at either side is saved
    // with just the date it has. Dates are stored as day numbers in decimal text, which ApplyRow
    // parses back.
    if (p.releaseDateMode != kFilterOff) {
        if (p.releaseStart.IsValid())
            rows.Row("SourceReleaseStartDateFilter", std::to_string(p.releaseStart.ToDayNumber()), 3,
                     DirectionOf(p.releaseDateMode));
        if (p.releaseEnd.IsValid())
            rows.Row("SourceReleaseEndDateFilter", std::to_string(p.releaseEnd.ToDayNumber()), 3,
                     DirectionOf(p.releaseDateMode));
    }
    const LastReportTimeCondition& last = filter.GetComputers().lastReportTime;
    // Seconds of 3600 with comparison 1 become the value "3600" and direction 1.
    if (last.active) rows.Row("LastReportTimeFilter", std::to_string(last.seconds), 4, last.comparison);
    for (const auto& [path, mode] : filter.GetComputers().adPaths.GetPaths()) {
        if (mode != kFilterOff) rows.Row("ActiveDirectoryFilter", path, 5, DirectionOf(mode));
    }
    const ValueSetCondition& groups = filter.GetComputers().groups;
    if (!groups.IsEmpty() && groups.mode != kFilterOff) {
        for (const std::string& group : groups.values)
            rows.Row("ComputerGroupFilter", group, 6, DirectionOf(groups.mode));
    }
    const ValueSetCondition& sites = filter.GetSites();
    if (sites.mode != kFilterOff) {
        for (const std::string& site : sites.values) rows.Row("SiteFilter", site, 7, DirectionOf(sites.mode));
    }
    transaction.Commit();
}

// The filter must already carry its name and owner, as they select the rows. Ids are appended to
// databases, which is not cleared first.
void WebReportsODBCDatabase::ReadSavedFilter(WebReportsDataContext& context, WebReportsFilter& filter,
                                             std::vector<std::int32_t>& databases) {
    std::lock_guard lease(connections_);
    LogDebugLine("Getting a filter's property names and values...");
    const std::string sql =
        "select Type, Direction, CompareType, Name, Value from SAVED_COLUMN_HEADINGS_FILTERS WHERE FilterName = ? "
        "and Username = ?";
    ReportingStatement s(*this, sql);
    s.parameters.Text(ToDatabaseText(filter.GetName()));
    s.parameters.Text(ToDatabaseText(filter.GetOwner()));
    s.Execute();
    ODBCColumnReader columns(s.statement);
    FilterParts parts;
    while (columns.Fetch()) {
        // The reader hands out the columns one after another, so these reads must follow the order
        // of the select list.
        const std::int32_t type = columns.Integer();
        const std::int32_t direction = columns.Integer();
        const std::int32_t compare = columns.Integer();
        const std::string name = FromDatabaseText(columns.Text());
        const std::string value = FromDatabaseText(columns.Text());
        ApplyRow(context, filter, parts, &databases, false, type, direction, compare, name, value);
    }
    InstallParts(filter, parts);
}

// Appends the filters whose databases are all enabled, ordered by owner and name, and leaves out
// the others entirely. The query has no order, so the rows of different filters may come mixed;
// each row finds its filter by key.
void WebReportsODBCDatabase::ReadAllSavedFilters(WebReportsDataContext& context,
                                                 std::vector<WebReportsFilter>& filters) {
    std::lock_guard lease(connections_);
    LogDebugLine("Getting all filters and their properties...");
    const std::string sql =
        "select FilterName, Username, Type, Direction, CompareType, Name, Value from SAVED_COLUMN_HEADINGS_FILTERS ";
    ReportingStatement s(*this, sql);
    s.Execute();
    ODBCColumnReader columns(s.statement);
    // Keyed by the identifier text (owner "/" name), which orders the list.
    std::map<std::string, std::pair<WebReportsFilter, FilterParts>> found;
    // Keys of filters to leave out. Their remaining rows are still applied, but the final loop
    // skips them before anything is installed.
    std::set<std::string> failed;
    while (columns.Fetch()) {
        const std::string filterName = FromDatabaseText(columns.Text());
        const std::string owner = FromDatabaseText(columns.Text());
        const std::int32_t type = columns.Integer();
        const std::int32_t direction = columns.Integer();
        const std::int32_t compare = columns.Integer();
        const std::string name = FromDatabaseText(columns.Text());
        const std::string value = FromDatabaseText(columns.Text());
        const std::string key = JoinObjectIdentifier(owner, filterName);
        auto [entry, inserted] = found.try_emplace(key);
        if (inserted) entry->second.first.SetOwnerAndName(owner, filterName);
        // Caught for each row, so that one filter's disabled database does not end the reading of
        // the others.
        try {
            ApplyRow(context, entry->second.first, entry->second.second, nullptr, true, type, direction, compare, name,
                     value);
        } catch (const DisabledDatabase&) {
            LogDebugLine("class NoSuchSiteID\n");
            failed.insert(key);
        }
    }
    for (auto& [key, filter] : found) {
        if (failed.count(key) != 0) continue;
        InstallParts(filter.first, filter.second);
        filters.push_back(std::move(filter.first));
    }
}
