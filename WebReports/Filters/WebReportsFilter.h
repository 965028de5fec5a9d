#pragma once
// A report filter: which databases, computers, sites and Patchels a user
// sees. Every request's data context holds two (the user's restriction and
// the report's own); a filter can be saved under a name and an owner.
//
// This is the filter's data with the operations that build and read it; the
// tests of computers and Patchels against it belong with the per-user stores
// that hold the records.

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
    friend bool operator==(const PropertyCondition&, const PropertyCondition&) = default;
};

// Property names are keyed lower-cased (ASCII); the stored name keeps the
// spelling it was first added with.
class PropertyConditions {
public:
    void Add(const PropertyCondition& condition, FilterMode mode);
    void AddCondition(const PropertyCondition& condition, bool include) { Add(condition, ModeFromInclude(include)); }
    void Remove(const std::string& lowerCasedName);
    bool HasMode(const std::string& lowerCasedName) const { return modes_.count(lowerCasedName) != 0; }
    FilterMode GetMode(const std::string& lowerCasedName) const;
    bool IsActive() const;
    void Clear();
    const std::map<std::string, PropertyCondition>& GetConditions() const { return conditions_; }
    friend bool operator==(const PropertyConditions&, const PropertyConditions&) = default;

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
    friend bool operator==(const LastReportTimeCondition&, const LastReportTimeCondition&) = default;
};

// Active Directory paths: a shorter path of the same mode covers the longer
// ones that contain it.
class ADPathConditions {
public:
    void Add(const std::string& path, FilterMode mode);
    bool IsEmpty() const { return paths_.empty(); }
    const std::map<std::string, FilterMode>& GetPaths() const { return paths_; }
    void Clear() { paths_.clear(); }
    friend bool operator==(const ADPathConditions&, const ADPathConditions&) = default;

private:
    std::map<std::string, FilterMode> paths_;
};

struct ValueSetCondition {
    FilterMode mode = kFilterOff;
    std::set<std::string> values;

    bool IsEmpty() const { return values.empty(); }
    friend bool operator==(const ValueSetCondition&, const ValueSetCondition&) = default;
};

struct ComputerFilter {
    PropertyConditions properties;
    LastReportTimeCondition lastReportTime;
    ADPathConditions adPaths;
    ValueSetCondition groups;

    bool IsActive() const;
    void Clear();
    friend bool operator==(const ComputerFilter&, const ComputerFilter&) = default;
};

struct CommentCondition {
    FilterMode mode = kFilterOff;
    CommentMatch match = kCommentEquals;
    std::string text;

    friend bool operator==(const CommentCondition&, const CommentCondition&) = default;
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
    void Clear() { *this = PatchelConditions(); }
    friend bool operator==(const PatchelConditions&, const PatchelConditions&) = default;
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
