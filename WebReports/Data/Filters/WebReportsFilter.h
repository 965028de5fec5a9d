#pragma once
// A report filter: which databases, computers, sites and Patchels a user
// sees. Every request's data context holds two (the user's restriction and
// the report's own), and a database, site, computer or Patchel is shown only
// when both accept it; a filter can be saved under a name and an owner.
//
// This is the filter's data with the operations that build, merge, compare
// and read it; the tests of computers and Patchels against it run where the
// records are (WebReports/Data/Sessions/FilterVisibility.h), and read the parts
// in the orders kept here (ascending database IDs, byte-wise texts).

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/Date.h"
#include "Sharewell/Time/Instant.h"

// 0 off, 1 include, 2 exclude.
enum FilterMode : std::int32_t { kFilterOff = 0, kFilterInclude = 1, kFilterExclude = 2 };
// 0 equals, 1 starts with, 2 contains, 3 ends with.
enum CommentMatch : std::int32_t {
    kCommentEquals = 0,
    kCommentStartsWith = 1,
    kCommentContains = 2,
    kCommentEndsWith = 3
};

inline FilterMode ModeFromInclude(bool include) { return include ? kFilterInclude : kFilterExclude; }

class BadWebReportsFilterID : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// The identity of a saved filter. Text form: owner "/" name, each
// percent-encoded under the URL unreserved characters.
class WebReportsFilterID {
public:
    WebReportsFilterID() = default;
    WebReportsFilterID(std::string name, std::string owner) : name_(std::move(name)), owner_(std::move(owner)) {}
    // BadWebReportsFilterID "Incorrect WebReportsFilterID format: '<text>'"
    // for a non-empty text without "/".
    static WebReportsFilterID FromText(std::string_view text);

    const std::string& GetName() const { return name_; }
    const std::string& GetUsername() const { return owner_; }
    std::string ToText() const;

private:
    std::string name_;
    std::string owner_;
};

class DatabaseFilter {
public:
    bool Accepts(std::int32_t databaseID) const;
    void Include(std::int32_t databaseID) { listed_[databaseID] = false; }
    void Exclude(std::int32_t databaseID) { listed_[databaseID] = true; }
    void IncludeAll();
    void ExcludeAll();
    // The listed IDs that are not excluded, ascending, appended.
    void GetIncludedDatabases(std::vector<std::int32_t>& ids) const;
    std::set<std::int32_t> GetListedDatabases() const;

    // The request or a saved filter named databases.
    bool IsActive() const { return active_; }
    void SetActive(bool active) { active_ = active; }
    bool GetDefault() const { return default_; }

private:
    bool active_ = false;
    bool default_ = false;
    std::map<std::int32_t, bool> listed_;  // ID -> excluded
};

struct PropertyCondition {
    std::string name;  // as the user gave it
    std::set<std::string> values;

    PropertyCondition() = default;
    PropertyCondition(std::string propertyName, std::set<std::string> propertyValues)
        : name(std::move(propertyName)), values(std::move(propertyValues)) {}
    PropertyCondition(std::string propertyName, std::string value) : name(std::move(propertyName)) {
        values.insert(std::move(value));
    }
    bool HasValue(std::string_view value) const { return values.count(std::string(value)) != 0; }
    std::string GetFirstValue() const { return values.empty() ? std::string() : *values.begin(); }
    // Names equal ignoring ASCII case, the same values.
    bool Equals(const PropertyCondition& other) const;
};

// Property names are keyed lower-cased (ASCII); the stored name keeps the
// spelling it was first added with.
class PropertyConditions {
public:
    void Add(const PropertyCondition& condition, FilterMode mode);
    void AddCondition(const PropertyCondition& condition, bool include) { Add(condition, ModeFromInclude(include)); }
    void Remove(const std::string& lowerCasedName);
    // The condition of its lower-cased name becomes this one (its mode, if
    // any, stays), and the mode of a lower-cased name.
    void SetCondition(const PropertyCondition& condition);
    void SetMode(const std::string& lowerCasedName, FilterMode mode) { modes_[lowerCasedName] = mode; }
    bool HasMode(const std::string& lowerCasedName) const { return modes_.count(lowerCasedName) != 0; }
    FilterMode GetMode(const std::string& lowerCasedName) const;
    bool IsActive() const;
    void Clear();
    const std::map<std::string, PropertyCondition>& GetConditions() const { return conditions_; }
    const std::map<std::string, FilterMode>& GetModes() const { return modes_; }
    // The conditions, if any, of a lower-cased name.
    const PropertyCondition* Find(const std::string& lowerCasedName) const;
    // The same number of conditions, in key order with equal modes and equal
    // conditions (what the visibility tests read).
    bool Equals(const PropertyConditions& other) const;
    std::uint32_t EstimateSize() const;

private:
    std::map<std::string, PropertyCondition> conditions_;
    std::map<std::string, FilterMode> modes_;
};

struct LastReportTimeCondition {
    TimeInterval interval;
    std::int32_t seconds = 0;
    std::int32_t comparison = 0;  // -1 less than, 1 more than
    bool active = false;
    bool badParameters = false;

    LastReportTimeCondition() = default;
    // Active for a comparison of -1 or 1 and non-zero seconds; zero seconds
    // with such a comparison marks the parameters bad.
    LastReportTimeCondition(std::int32_t seconds, std::int32_t comparison);
    // Both inactive, or both active with the same interval and comparison.
    bool Equals(const LastReportTimeCondition& other) const;
    // "Last report time is less than <duration> ago" (or "more than"), in the
    // page language; "" when inactive.
    std::string Describe() const;
};

// Active Directory paths, in byte-wise path order: a computer's path is
// tested against them in that order, and the first path it contains decides
// (Exclude rejects, Include accepts); without a decision it is rejected when
// some path is an Include. A path of the same mode that contains another is
// redundant, and Add keeps only the shorter one, unless a path of the other
// mode lies between the two in path order, where dropping either would change
// which path decides for some computer.
class ADPathConditions {
public:
    void Add(const std::string& path, FilterMode mode);
    // A saved filter's paths merged in: a path not listed is inserted as it
    // is (no covering), a listed path of another mode takes the source's mode
    // (a conflict, the result).
    bool Merge(const ADPathConditions& source);
    bool IsEmpty() const { return paths_.empty(); }
    bool HasInclude() const;
    const std::map<std::string, FilterMode>& GetPaths() const { return paths_; }
    void Clear() { paths_.clear(); }
    bool Equals(const ADPathConditions& other) const { return paths_ == other.paths_; }

private:
    // A path of the other mode lies strictly between the two in path order.
    bool OtherModeBetween(const std::string& a, const std::string& b, FilterMode mode) const;

    std::map<std::string, FilterMode> paths_;
};

struct ValueSetCondition {
    FilterMode mode = kFilterOff;
    std::set<std::string> values;

    bool IsEmpty() const { return values.empty(); }
    bool Equals(const ValueSetCondition& other) const { return mode == other.mode && values == other.values; }
    // The test of a value (a site display name): Include needs it among the
    // values, Exclude needs it absent, any other mode lets it through.
    bool Accepts(const std::string& value) const;
    // The test of the groups that the group reports list, by the group's value
    // text (database name "/" site display name "/" group ID): true for an
    // empty set, else Include needs it among the values, Exclude absent.
    bool AcceptsGroupValue(const std::string& value) const;
};

struct ComputerFilter {
    PropertyConditions properties;
    LastReportTimeCondition lastReportTime;
    ADPathConditions adPaths;
    ValueSetCondition groups;

    bool IsActive() const;
    void Clear();
    bool Equals(const ComputerFilter& other) const;
    std::uint32_t EstimateSize() const;
};

struct CommentCondition {
    FilterMode mode = kFilterOff;
    CommentMatch match = kCommentEquals;
    std::string text;

    bool operator==(const CommentCondition&) const = default;
    // Whether a comment matches: equals ignoring ASCII case; starts with,
    // contains: a comment not empty, not shorter, with the text at its start
    // or anywhere; ends with: not shorter, ending with the text (byte-exact).
    bool Matches(const std::string& comment) const;
};

// A Patchel identity: site ID and Patchel ID.
using PatchelIdentity = std::pair<std::int32_t, std::int32_t>;

struct PatchelConditions {
    FilterMode siteMode = kFilterOff;
    FilterMode idMode = kFilterOff;
    FilterMode categoryMode = kFilterOff;
    FilterMode sourceMode = kFilterOff;
    FilterMode severityMode = kFilterOff;
    FilterMode cveMode = kFilterOff;
    FilterMode sansMode = kFilterOff;
    FilterMode releaseDateMode = kFilterOff;
    std::set<std::string> siteNames;
    std::vector<PatchelIdentity> ids;
    std::set<std::string> categories;
    std::set<std::string> sources;
    std::set<std::string> severities;
    std::set<std::string> cves;
    std::set<std::string> sans;
    std::vector<CommentCondition> comments;
    Date releaseStart;  // unset (all zero) when not valid
    Date releaseEnd;

    bool IsActive() const;
    bool HasIncludeCondition() const;
    bool HasSite(const std::string& name) const { return siteNames.count(name) != 0; }
    bool HasCategory(const std::string& text) const { return categories.count(text) != 0; }
    bool HasSource(const std::string& text) const { return sources.count(text) != 0; }
    bool HasSeverity(const std::string& text) const { return severities.count(text) != 0; }
    // A header's items, split at every ";" and trimmed of white space: some
    // item is in the set, byte for byte.
    bool MatchesCVE(std::string_view header) const;
    bool MatchesSANS(std::string_view header) const;
    void AddSite(const std::string& name, bool include);
    void AddCategory(const std::string& category, bool include);
    void AddSource(const std::string& source, bool include);
    void AddSeverity(const std::string& severity, bool include);
    void AddCVE(const std::string& cve, bool include);
    void AddSANS(const std::string& sans, bool include);
    void AddID(PatchelIdentity id, bool include);
    void SetReleaseStart(const Date& date, bool include);
    void SetReleaseEnd(const Date& date, bool include);
    void AddCommentCondition(const std::string& text, bool include, CommentMatch match);
    // Appends the condition unless one with its text, mode and match is
    // there; true when a condition of its text has another mode.
    bool MergeCommentCondition(const CommentCondition& condition);
    // The clearers of the filter value page: the part's mode none and its
    // values emptied.
    void ClearSites();
    void ClearCategories();
    void ClearSources();
    void ClearSeverities();
    void ClearCVEs();
    void ClearSANS();
    void ClearIDs();
    void ClearReleaseDates();
    void Clear() { *this = PatchelConditions(); }
    // What the visibility tests read is the same: the modes, the value sets
    // and IDs of the parts that are on, the valid release dates, the comment
    // conditions.
    bool Equals(const PatchelConditions& other) const;
    std::uint32_t EstimateSize() const;
};

class WebReportsFilter {
public:
    const std::string& GetOwner() const { return owner_; }
    const std::string& GetName() const { return name_; }
    void SetOwnerAndName(std::string owner, std::string name) {
        owner_ = std::move(owner);
        name_ = std::move(name);
    }
    WebReportsFilterID GetID() const { return WebReportsFilterID(name_, owner_); }
    // Parses an identifier text (BadWebReportsFilterID) and takes its owner and name.
    void SetID(std::string_view text);
    // name " (" owner ")"
    std::string GetDisplayName() const { return name_ + " (" + owner_ + ")"; }

    bool IsActive() const;
    // Adds a saved filter's conditions (the source) to this one; where the
    // two disagree the source wins, and the result tells that something of
    // this filter was overwritten. This filter's owner, name and database
    // default stay.
    bool Merge(const WebReportsFilter& source);

    DatabaseFilter& GetDatabases() { return databases_; }
    const DatabaseFilter& GetDatabases() const { return databases_; }
    ComputerFilter& GetComputers() { return computers_; }
    const ComputerFilter& GetComputers() const { return computers_; }
    PatchelConditions& GetPatchels() { return patchels_; }
    const PatchelConditions& GetPatchels() const { return patchels_; }
    ValueSetCondition& GetSites() { return sites_; }
    const ValueSetCondition& GetSites() const { return sites_; }

private:
    std::string owner_;
    std::string name_;
    DatabaseFilter databases_;
    ComputerFilter computers_;
    PatchelConditions patchels_;
    ValueSetCondition sites_;
};

// ASCII lower case, the key of property conditions.
std::string LowerCaseName(std::string_view name);

// The merge of one value set of a saved filter (the source) into the report
// filter's (the target): a source mode of none changes nothing; equal modes
// unite the values; other modes replace the target's mode and values, a
// conflict (the result).
bool MergeValueSetConditions(FilterMode sourceMode, const std::set<std::string>& source, FilterMode& targetMode,
                             std::set<std::string>& target);
// The same for the ID lists: with equal modes the source IDs the target lacks
// are appended in source order.
bool MergePatchelIDs(FilterMode sourceMode, const std::vector<PatchelIdentity>& source, FilterMode& targetMode,
                     std::vector<PatchelIdentity>& target);

// The size estimate of a set of texts: every text, plus 28 per entry.
std::uint32_t EstimateTextSetSize(const std::set<std::string>& texts);
